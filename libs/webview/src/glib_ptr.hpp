// Ownership of GLib references and allocations: everything we create, ref or are handed is
// released by RAII, with the release function its type needs.
#pragma once

#include <glib-object.h>

#include <memory>

namespace wv::detail {

// Every type not named below is a GObject.
template <class T>
struct Release {
  void operator()(T* object) const { g_object_unref(object); }
};
template <>
struct Release<char> {  // strings the caller must g_free
  void operator()(char* text) const { g_free(text); }
};
template <>
struct Release<GError> {
  void operator()(GError* error) const { g_error_free(error); }
};
template <>
struct Release<GUri> {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
template <>
struct Release<GBytes> {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// unique_ptr calls the release only for a pointer that is not null.
template <class T>
using GPtr = std::unique_ptr<T, Release<T>>;

// Takes over a reference (or allocation) the caller already owns.
template <class T>
GPtr<T> adopt(T* object) {
  return GPtr<T>(object);
}

// Adds a reference of our own to a GObject.
template <class T>
GPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GPtr<T>(object);
}

}  // namespace wv::detail
