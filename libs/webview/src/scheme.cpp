// telvane://app/PATH serves the embedded page files; anything else fails the request.
#include <gio/gio.h>
#include <libsoup/soup.h>

#include "app_impl.hpp"

namespace wv::detail {

namespace {

// Every failure, a damaged file included, is reported as G_IO_ERROR_NOT_FOUND carrying the given
// text.
void fail(WebKitURISchemeRequest* request, const std::string& text) {
  const auto error = adopt(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& app = *static_cast<const AppImpl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // With an encoded path, percent escapes stay as written, so find_file gets e.g. "/a%20b.html",
  // not a decoded name.
  const auto parsed = adopt(g_uri_parse(uri, G_URI_FLAGS_ENCODED_PATH, nullptr));
  if (!parsed) {
    fail(request, "Not found");
    return;
  }
  const std::string host = g_uri_get_host(parsed.get()) != nullptr ? g_uri_get_host(parsed.get()) : "";
  const std::string path = g_uri_get_path(parsed.get());

  // Only the host "app" serves files; any other host gets not found.
  const EmbeddedFile* file = host == "app" ? find_file(app.files(), path) : nullptr;
  if (file == nullptr) {
    fail(request, "Not found: " + path);
    return;
  }
  auto content = decompress(*file);
  if (!content) {
    fail(request, "Damaged page file: " + path);
    return;
  }
  // The decompressed text moves to the heap and the GBytes frees it, so the stream reads it
  // without a further copy.
  auto* owned = new std::string(std::move(*content));
  const auto bytes = adopt(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response =
      adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  const std::string mime(file->mime);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // The type as a header too, so the page's fetch() sees it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_scheme(AppImpl& app, WebKitWebContext* context) {
  // &app is passed without a destroy notify, so the AppImpl must outlive the web context's use of
  // the scheme.
  webkit_web_context_register_uri_scheme(context, std::string(kScheme).c_str(), on_request, &app, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Pages from the scheme are then treated as secure origins and may take part in CORS requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kScheme).c_str());
}

}  // namespace wv::detail
