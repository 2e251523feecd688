/*
 * Implements the test helpers: a self-removing temporary folder, a process runner with a timeout,
 * file and Base64 helpers, a gzip tar builder, and two ways to make minisign keys and signatures.
 * make_key_pair and sign run the minisign tool, write files into a caller's folder, and return
 * Base64 of what it wrote, which is the form the updater receives. MemoryKey builds the same text
 * in memory with libsodium, with no child process.
 */
#include "support.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawnp is given the current environment, so the child inherits it.
extern char** environ;

namespace updater_test {

TempDir::TempDir() {
  // mkdtemp replaces the six X's in place, so templ must be a writable buffer.
  std::string templ = (std::filesystem::temp_directory_path() / "tv-updater-test-XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(path_, ec);
}

int run(const std::vector<std::string>& args, int timeout_s, const std::filesystem::path& output) {
  // posix_spawnp takes non-const char pointers, so a mutable copy of the strings backs argv for
  // the whole call.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin is /dev/null, so a tool that prompts reads end of file. stdout is appended to output,
  // and stderr is duplicated onto it.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Spawn failure, timeout and death by a signal all return -1, so callers cannot tell them apart.
  if (err != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  // Polls every 10 ms instead of blocking so the deadline can be checked. A child killed at the
  // deadline is reaped before returning.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_tool(const std::string& name) {
  // Looks only in these three folders, not in PATH, even though run searches PATH.
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (::access((std::string(dir) + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
  auto s = read_text(p);
  return {s.begin(), s.end()};
}

void write_text(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string base64(const std::string& bytes) {
  // ENCODED_LEN counts a trailing NUL: 3 bytes give 4 characters plus the NUL, 5 in all, which is
  // trimmed back to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

KeyPair make_key_pair(const std::filesystem::path& dir, const std::string& name) {
  KeyPair k{dir / (name + ".pub"), dir / (name + ".key"), ""};
  // -W makes the secret key without a password, so signing needs no input. -f overwrites existing
  // files.
  if (run({"minisign", "-G", "-W", "-f", "-p", k.public_file, "-s", k.secret_file}) != 0)
    throw std::runtime_error("minisign -G failed");
  k.configured = base64(read_text(k.public_file));
  return k;
}

std::string sign(const KeyPair& keys, const std::filesystem::path& file, bool legacy, const std::string& trusted) {
  const auto sig = file.string() + ".minisig";
  std::vector<std::string> argv = {"minisign",
                                   "-S",
                                   "-W",
                                   "-s",
                                   keys.secret_file,
                                   "-m",
                                   file,
                                   "-x",
                                   sig,
                                   "-t",
                                   trusted.empty() ? "release " + file.filename().string() : trusted};
  if (legacy) argv.push_back("-l");
  if (run(argv) != 0) throw std::runtime_error("minisign -S failed");
  return base64(read_text(sig));
}

MemoryKey MemoryKey::make() {
  // sodium_init must succeed before key generation and randombytes.
  if (sodium_init() < 0) throw std::runtime_error("sodium_init failed");
  std::string pk(crypto_sign_PUBLICKEYBYTES, '\0');
  MemoryKey k;
  k.secret.assign(crypto_sign_SECRETKEYBYTES, '\0');
  k.key_id.assign(8, '\0');
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(k.secret.data()));
  // Each call draws a new random key id, so two MemoryKeys differ in id as well as in key.
  randombytes_buf(k.key_id.data(), k.key_id.size());
  // The key blob is the "Ed" tag, the 8-byte id and the public key, Base64-encoded as the key line
  // of a public-key file. The whole file text is then Base64-encoded again, like
  // KeyPair::configured.
  k.configured = base64("untrusted comment: test key\n" + base64("Ed" + k.key_id + pk) + "\n");
  return k;
}

std::string MemoryKey::sign(const std::vector<std::uint8_t>& data, const std::string& trusted) const {
  const auto* sk = reinterpret_cast<const unsigned char*>(secret.data());
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  // Prehashed mode: the data is hashed with BLAKE2b to crypto_generichash_BYTES_MAX bytes, and the
  // signature covers that hash rather than the data.
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(), data.data(), data.size(), nullptr, 0);
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(hash.data()), hash.size(), sk);
  const std::string bound = sig + trusted;  // the global signature covers the comment
  std::string global(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(global.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(bound.data()), bound.size(), sk);
  // The signature line is the "ED" tag, the key id and the signature, followed by the trusted
  // comment and the global signature. Each line ends in a newline, and the whole text is
  // Base64-encoded as sign returns it.
  return base64("untrusted comment: test signature\n" + base64("ED" + key_id + sig) + "\ntrusted comment: " + trusted +
                "\n" + base64(global) + "\n");
}

std::vector<std::uint8_t> make_tar_gz(const std::vector<Entry>& entries) {
  // The archive is written straight into this 1 MiB buffer. used tracks how much is filled, and
  // out is cut to that size at the end.
  std::vector<std::uint8_t> out(1 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  // No time stamp in the gzip header: the same entries always give the same bytes.
  archive_write_set_filter_option(a, "gzip", "timestamp", nullptr);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // An explicit mode wins. Otherwise folders get 0755 and every other kind gets 0644.
    archive_entry_set_perm(entry, e.mode ? e.mode : e.kind == Entry::dir ? 0755 : 0644);
    switch (e.kind) {
      case Entry::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        break;
      case Entry::dir:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.content.c_str());
        break;
      // A hard link is a regular-file entry naming its target, with no size set and no data
      // written.
      case Entry::hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.content.c_str());
        break;
      case Entry::chardev:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
      case Entry::fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    archive_write_header(a, entry);
    // Only regular files carry data. Links, folders and devices are written as headers only.
    if (e.kind == Entry::file) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing flushes the gzip trailer, so used is final only after this call.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace updater_test
