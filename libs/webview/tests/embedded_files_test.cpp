#include <gtest/gtest.h>

#include "test_bundle.hpp"
#include "wv/embedded_files.hpp"

namespace {

using wv::test::PageFile;
using wv::test::TestBundle;

const TestBundle& bundle() {
  static const TestBundle b({
      {"/index.html", "text/html", "<!doctype html><title>x</title>"},
      {"/assets/index.js", "text/javascript", std::string(300000, 'j')},  // several output blocks
      {"/assets/index.css", "text/css", "body{margin:0}"},
      {"/assets/ObjectBrowser-Dr_SfhJn.js", "text/javascript", "export{}"},  // a chunk, named by the build
  });
  return b;
}

TEST(EmbeddedFiles, ServesEveryFileWithItsType) {
  struct Case {
    const char* request;
    const char* mime;
    std::size_t size;
  };
  for (const auto& c : {Case{"/index.html", "text/html", 31}, Case{"/", "text/html", 31}, Case{"", "text/html", 31},
                        Case{"/assets/index.js", "text/javascript", 300000}, Case{"/assets/index.css", "text/css", 14},
                        Case{"/assets/ObjectBrowser-Dr_SfhJn.js", "text/javascript", 8}}) {
    SCOPED_TRACE(c.request);
    const auto* file = wv::find_file(bundle().files(), c.request);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mime, c.mime);
    const auto text = wv::decompress(*file);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), c.size);
  }
  EXPECT_EQ(*wv::decompress(*wv::find_file(bundle().files(), "/assets/index.css")), "body{margin:0}");
}

TEST(EmbeddedFiles, RefusesOtherPaths) {
  for (const char* path : {"/index.htm", "index.html", "/assets/", "/assets/index.js?x=1", "/../index.html",
                           "/assets/../index.html", "/INDEX.HTML", "//index.html", "/etc/passwd", "/assets/index.map",
                           "/assets/objectbrowser-dr_sfhjn.js", "/ObjectBrowser-Dr_SfhJn.js"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(wv::find_file(bundle().files(), path), nullptr);
  }
}

TEST(EmbeddedFiles, DamagedDataGivesNothing) {
  auto good = wv::test::brotli_compress("hello hello hello hello");
  ASSERT_GT(good.size(), 4u);

  auto truncated = good;
  truncated.resize(truncated.size() - 2);
  auto trailing = good;
  trailing.push_back(0x00);
  std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  std::vector<std::uint8_t> empty{};

  for (const auto* data : {&truncated, &trailing, &garbage, &empty}) {
    const wv::EmbeddedFile file{"/x", "text/plain", *data};
    EXPECT_FALSE(wv::decompress(file).has_value());
  }
  const wv::EmbeddedFile file{"/x", "text/plain", good};
  EXPECT_EQ(wv::decompress(file), "hello hello hello hello");
}

}  // namespace
