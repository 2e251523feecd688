/*
 * Checks updater::parse_public_key and updater::verify against signatures made by the real
 * minisign tool. The fixture makes two key pairs and a 17-byte archive in a temporary folder, and
 * skips every test when minisign is not in one of the standard bin folders. Tests sign that file,
 * sometimes in legacy mode, and then verify the Base64 signature text. with_line rewrites one line
 * of the .minisig file that sign wrote, so it must run after a sign call.
 */
#include <gtest/gtest.h>

#include "support.hpp"
#include "updater/minisign.hpp"

namespace {

using namespace updater_test;

class Minisign : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
    keys_ = make_key_pair(dir_.path(), "good");
    other_ = make_key_pair(dir_.path(), "other");
    file_ = dir_.path() / "archive.tar.gz";
    write_text(file_, std::string("archive bytes \x01\x02\x03", 17));
  }
  std::vector<std::uint8_t> data() const { return read_bytes(file_); }
  updater::PublicKey key(const KeyPair& k) const {
    auto p = updater::parse_public_key(k.configured);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(p) << p.error();
    return *p;
  }
  // The .minisig text with line `index` replaced.
  std::string with_line(std::size_t index, const std::string& line) {
    std::string text = read_text(file_.string() + ".minisig");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on '\n' and keeps each line without its newline; any text after the last newline is
    // dropped.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    // at() throws when index is past the last line, which fails the test instead of writing out of
    // range.
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return base64(out);
  }

  TempDir dir_;
  KeyPair keys_, other_;
  std::filesystem::path file_;
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignatures) {
  for (bool legacy : {false, true}) {
    auto sig = sign(keys_, file_, legacy);
    auto r = updater::verify(key(keys_), data(), sig);
    ASSERT_TRUE(r) << (legacy ? "legacy: " : "prehashed: ") << r.error();
    EXPECT_EQ(*r, "release " + file_.filename().string());  // the trusted comment it vouches for
  }
}

TEST_F(Minisign, AcceptsTheSignatureFileTextAndEveryKeyForm) {
  auto sig = sign(keys_, file_);
  const auto pub_text = read_text(keys_.public_file);
  // Takes the 56 characters after the first line, which is the bare key line without its comment.
  const auto key_line = pub_text.substr(pub_text.find('\n') + 1, 56);
  // Three forms: Base64 of the whole file, the raw file text, and the bare key line. Each form
  // must verify both the raw .minisig text and its Base64 form.
  for (const auto& form : {keys_.configured, pub_text, key_line}) {
    auto k = updater::parse_public_key(form);
    ASSERT_TRUE(k) << form;
    EXPECT_TRUE(updater::verify(*k, data(), read_text(file_.string() + ".minisig")));
    EXPECT_TRUE(updater::verify(*k, data(), sig));
  }
}

TEST_F(Minisign, RefusesWrongKey) {
  auto sig = sign(keys_, file_);
  EXPECT_FALSE(updater::verify(key(other_), data(), sig));
  // Same key id but another key: the signature itself must fail.
  auto forged = key(other_);
  forged.key_id = key(keys_).key_id;
  EXPECT_FALSE(updater::verify(forged, data(), sig));
}

TEST_F(Minisign, RefusesTamperedArchive) {
  for (bool legacy : {false, true}) {
    auto sig = sign(keys_, file_, legacy);
    auto bytes = data();
    // In both modes, first one flipped bit and then one appended byte must each break the
    // signature.
    bytes[3] ^= 0x01;
    EXPECT_FALSE(updater::verify(key(keys_), bytes, sig));
    bytes = data();
    bytes.push_back(0);
    EXPECT_FALSE(updater::verify(key(keys_), bytes, sig));
  }
}

TEST_F(Minisign, RefusesTamperedTrustedComment) {
  sign(keys_, file_);
  // Index 2 is the trusted comment line, and the error must name it.
  auto tampered = with_line(2, "trusted comment: release 9.9.9");
  auto r = updater::verify(key(keys_), data(), tampered);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("trusted comment"), std::string::npos);
  // Dropping the global signature is no way around it.
  EXPECT_FALSE(updater::verify(key(keys_), data(), with_line(3, "")));
}

// Empty, non-Base64 and comment-only keys are refused. A default PublicKey must fail against
// empty, short and truncated signature texts.
TEST(MinisignParse, RefusesMalformedInput) {
  EXPECT_FALSE(updater::parse_public_key(""));
  EXPECT_FALSE(updater::parse_public_key("not base64 !!"));
  EXPECT_FALSE(updater::parse_public_key("dW50cnVzdGVkIGNvbW1lbnQ6IHgK"));  // "untrusted comment: x\n"
  updater::PublicKey k;
  const std::uint8_t byte = 0;
  for (const char* sig :
       {"", "AAAA", "untrusted comment: x\nRWQ=\ntrusted comment: t\nAAAA\n", "untrusted comment: only\n"}) {
    EXPECT_FALSE(updater::verify(k, {&byte, 1}, sig)) << sig;
  }
}

}  // namespace
