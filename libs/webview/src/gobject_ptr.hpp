// Ownership of GLib references: every object we create or ref is released by RAII.
#pragma once

#include <glib-object.h>

#include <memory>

namespace wv::detail {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

template <class T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns.
template <class T>
GPtr<T> adopt(T* object) {
  return GPtr<T>(object);
}

// Adds a reference of our own.
template <class T>
GPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GPtr<T>(object);
}

}  // namespace wv::detail
