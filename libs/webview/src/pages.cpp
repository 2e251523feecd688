#include "wv/pages.hpp"

namespace wv {

bool is_own_page(std::string_view uri, std::string_view dev_url) {
  if (uri.starts_with(kOwnOrigin)) return true;
  // The root ends in "/", so a prefix match is an exact match of scheme, host and port:
  // "http://localhost:14200/" and "http://localhost:1420.example/" do not start with it.
  return !dev_url.empty() && dev_url.ends_with('/') && uri.starts_with(dev_url);
}

tv::Expected<std::string, std::string> page_address(const EmbeddedFiles& files, std::string_view dev_url,
                                                    std::string_view url) {
  if (url.find("://") != std::string_view::npos || url.starts_with("//")) {
    return tv::unexpected("Not a page of the program: " + std::string(url));
  }
  while (url.starts_with('/')) url.remove_prefix(1);
  const auto split = url.find_first_of("?#");
  const auto path = url.substr(0, split);
  std::string file = "/";  // appended, not "/" + path: GCC 12 at -O3 warns falsely on that
  file += path;
  if (find_file(files, file) == nullptr) {
    return tv::unexpected("No such page: " + std::string(url));
  }
  if (dev_url.empty()) return std::string(kOwnOrigin) + std::string(url);
  // The development server serves index.html as its root.
  std::string address(dev_url);
  if (path != "index.html" && !path.empty()) address += path;
  if (split != std::string_view::npos) address += url.substr(split);
  return address;
}

}  // namespace wv
