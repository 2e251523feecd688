// Helpers for the updater tests: temporary trees, tools run by argument vector, fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace updater_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `argv` (looked up in PATH), waits at most `timeout_s`; returns the exit status or -1.
// Its standard output and error go to `output`.
int run(const std::vector<std::string>& argv, int timeout_s = 30, const std::filesystem::path& output = "/dev/null");
bool have_tool(const std::string& name);

std::string read_text(const std::filesystem::path& p);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p);
void write_text(const std::filesystem::path& p, const std::string& text);
std::string base64(const std::string& bytes);

// A minisign key pair made with the minisign tool (no password).
struct KeyPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  std::string configured;  // Base64 of the public-key file, as the build setting holds it
};
KeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name);
// Signs `file`; returns the Base64 text of the .minisig file, as the release gives it. The
// trusted comment is `trusted`, or "release FILENAME" when empty.
std::string sign(const KeyPair& keys, const std::filesystem::path& file, bool legacy = false,
                 const std::string& trusted = "");

// A minisign key pair made in memory, for the many signatures of the install tests; the
// signatures are minisign's prehashed kind, as `minisign -S` writes them.
struct MemoryKey {
  std::string configured;  // Base64 of the public-key file
  std::string secret;      // libsodium's Ed25519 secret key
  std::string key_id;      // 8 bytes
  static MemoryKey make();
  // The Base64 text of the .minisig file for `data` with the trusted comment `trusted`.
  std::string sign(const std::vector<std::uint8_t>& data, const std::string& trusted) const;
};

// One archive entry for make_tar_gz.
struct Entry {
  enum Kind { file, dir, symlink, hardlink, chardev, fifo } kind = file;
  std::string name;
  std::string content;  // file data, or the link target
  unsigned mode = 0;    // permission bits; 0: 0755 for folders, 0644 otherwise
};
std::vector<std::uint8_t> make_tar_gz(const std::vector<Entry>& entries);

}  // namespace updater_test
