#include "updater/extract.hpp"

#include <memory>
#include <optional>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

namespace updater {
namespace {

struct ReadFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReadFree>;
using Writer = std::unique_ptr<archive, WriteFree>;

// A name inside the archive as its components, without "." and empty ones; nothing when
// it is absolute or climbs with "..".
std::optional<std::vector<std::string>> components(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!name.empty()) {
    auto slash = name.find('/');
    auto part = name.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

// Whether a symlink at `link` (components) with `target` stays inside the top folder.
bool link_stays_inside(const std::vector<std::string>& link, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  std::vector<std::string> at(link.begin(), link.end() - 1);  // the link's directory
  while (!target.empty()) {
    auto slash = target.find('/');
    auto part = target.substr(0, slash);
    if (part == "..") {
      if (at.size() <= 1) return false;  // would leave the top folder
      at.pop_back();
    } else if (!part.empty() && part != ".") {
      at.emplace_back(part);
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  return !at.empty();
}

std::string joined(const std::filesystem::path& dest, const std::vector<std::string>& parts) {
  auto p = dest;
  for (const auto& part : parts) p /= part;
  return p.string();
}

// Links that each look inside can still combine into a way out ("s" -> "." with
// "t" -> "s/.."), so every link is resolved once the tree is on disk.
bool resolves_inside(const std::filesystem::path& link, const std::filesystem::path& top) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(link, ec);
  if (ec) return false;
  auto real = std::filesystem::weakly_canonical(link.parent_path() / target, ec);
  if (ec) return false;
  auto rel = real.lexically_relative(top);
  return !rel.empty() && *rel.begin() != "..";
}

std::string error_of(archive* a, std::string_view what) {
  const char* msg = archive_error_string(a);
  return std::string(what) + ": " + (msg ? msg : "unknown error");
}

}  // namespace

tv::Expected<std::filesystem::path, std::string> extract_bundle(std::span<const std::uint8_t> data,
                                                                const std::filesystem::path& dest_in) {
  std::error_code ec;
  // Without symlinks in the destination's own path, the secure-symlink check only sees the
  // archive's entries.
  const auto dest = std::filesystem::canonical(dest_in, ec);
  if (ec) return tv::unexpected("cannot use " + dest_in.string() + ": " + ec.message());

  Reader in(archive_read_new());
  Writer out(archive_write_disk_new());
  if (!in || !out) return tv::unexpected(std::string("libarchive could not be initialised"));
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  // Names are written below the absolute destination, so absolute paths and ".." are refused
  // by the checks below on the archive's own names rather than by ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_memory(in.get(), data.data(), data.size()) != ARCHIVE_OK)
    return tv::unexpected(error_of(in.get(), "cannot read the archive"));

  std::optional<std::string> top;
  std::vector<std::filesystem::path> links;
  for (;;) {
    archive_entry* entry = nullptr;
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return tv::unexpected(error_of(in.get(), "damaged archive"));

    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    auto parts = components(name);
    if (!parts) return tv::unexpected("unsafe name in the archive: " + name);
    if (parts->empty()) continue;  // "./"
    if (!top) top = (*parts)[0];
    if ((*parts)[0] != *top) return tv::unexpected("archive has more than one top folder: " + name);

    const char* hard = archive_entry_hardlink(entry);
    const auto type = hard ? AE_IFREG : archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return tv::unexpected("archive holds a special file: " + name);
    if (parts->size() == 1 && type != AE_IFDIR)
      return tv::unexpected("archive's top entry is not a folder: " + name);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(*parts, target))
        return tv::unexpected("link leaves the archive's folder: " + name);
      links.emplace_back(joined(dest, *parts));
    }
    if (hard) {
      auto target = components(hard);
      if (!target || target->empty() || (*target)[0] != *top)
        return tv::unexpected("hard link leaves the archive's folder: " + name);
      archive_entry_copy_hardlink(entry, joined(dest, *target).c_str());
    }
    archive_entry_copy_pathname(entry, joined(dest, *parts).c_str());

    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return tv::unexpected(error_of(out.get(), "cannot write " + name));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
        return tv::unexpected(error_of(out.get(), "cannot write " + name));
    }
    if (r != ARCHIVE_EOF) return tv::unexpected(error_of(in.get(), "damaged archive"));
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return tv::unexpected(error_of(out.get(), "cannot write " + name));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return tv::unexpected(error_of(out.get(), "cannot finish the unpacked files"));
  if (!top) return tv::unexpected(std::string("archive is empty"));
  const auto result = dest / *top;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(result, ec)))
    return tv::unexpected("archive's top entry is not a folder: " + *top);
  for (const auto& link : links)
    if (!resolves_inside(link, result))
      return tv::unexpected("link leaves the archive's folder: " + link.lexically_relative(dest).string());
  return result;
}

}  // namespace updater
