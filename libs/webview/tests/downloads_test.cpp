#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "wv/downloads.hpp"

namespace {

TEST(Downloads, SafeFileNameKeepsOnlyABaseName) {
  struct Case {
    const char* in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {"log.csv", "log.csv"},
      {"trend log 2024-01-01.csv", "trend log 2024-01-01.csv"},
      {"../../etc/passwd", "passwd"},
      {"/etc/cron.d/x", "x"},
      {"..\\..\\x.csv", "x.csv"},
      {"a\nb\tc.csv", "abc.csv"},
      {".bashrc", "bashrc"},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"dir/", std::nullopt},
      {" . ", std::nullopt},
      {"x.csv.", "x.csv"},
      {"données.csv", "données.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(wv::safe_file_name(c.in), c.out);
  }
}

TEST(Downloads, SafeFileNameCutsLongNamesOnACharacterBoundary) {
  std::string name = "a";
  for (int i = 0; i < 200; ++i) name += "é";  // 2 bytes each: 401 bytes
  const auto safe = wv::safe_file_name(name);
  ASSERT_TRUE(safe.has_value());
  EXPECT_LE(safe->size(), 255u);
  EXPECT_EQ(safe->size() % 2, 1u);  // "a" plus whole "é"s
}

class DownloadsDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/wv-downloads-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path root_;
};

TEST_F(DownloadsDir, WritesIntoTheFolderAndCreatesIt) {
  const auto dir = root_ / "Downloads";
  const auto saved = wv::save_download(dir, "../log.csv", "a,b\n1,2\n");
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_EQ(*saved, dir / "log.csv");
  EXPECT_EQ(read(dir / "log.csv"), "a,b\n1,2\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "log.csv"));

  // Saving again replaces the older file.
  ASSERT_TRUE(wv::save_download(dir, "log.csv", "x").has_value());
  EXPECT_EQ(read(dir / "log.csv"), "x");
}

TEST_F(DownloadsDir, FailuresAreErrorTexts) {
  EXPECT_FALSE(wv::save_download(root_, "..", "x").has_value());
  // A file where the folder should be.
  std::ofstream(root_ / "file") << "x";
  const auto blocked = wv::save_download(root_ / "file" / "Downloads", "a.csv", "x");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_NE(blocked.error().find("Cannot create"), std::string::npos);
}

}  // namespace
