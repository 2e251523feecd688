// Builds an embedded-file table at run time, compressed the way the build compresses pages.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "wv/embedded_files.hpp"

namespace wv::test {

struct PageFile {
  std::string path;
  std::string mime;
  std::string content;
};

std::vector<std::uint8_t> brotli_compress(const std::string& content);

class TestBundle {
 public:
  explicit TestBundle(std::vector<PageFile> files);
  TestBundle(const TestBundle&) = delete;
  TestBundle& operator=(const TestBundle&) = delete;
  EmbeddedFiles files() const { return entries_; }

 private:
  std::vector<PageFile> sources_;                     // owns path and mime texts
  std::deque<std::vector<std::uint8_t>> compressed_;  // stable addresses
  std::vector<EmbeddedFile> entries_;
};

}  // namespace wv::test
