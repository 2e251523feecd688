/*
 * Unpacks a gzip-compressed tar archive held in memory below a destination folder with libarchive,
 * and returns the single top folder it creates. The archive is read twice. check_size walks the
 * headers once to enforce the entry and byte caps and the free space, then extract_bundle reads it
 * again and writes each entry. Every name is split by components and refused when it is absolute
 * or climbs. All entries must share one top folder, and only regular files, folders and links are
 * let through. Each symlink is checked by its text before it is written, and resolved on disk once
 * the whole tree exists.
 */
#include "updater/extract.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <sys/statvfs.h>

namespace updater {
namespace {

// Deleters for the two handle kinds, so every early return frees them.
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
  // An empty name is refused along with a leading slash, while "./" gives an empty vector, which
  // the caller skips.
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!name.empty()) {
    auto slash = name.find('/');
    auto part = name.substr(0, slash);
    // ".." anywhere refuses the whole name, even where a later step would come back down, as in
    // "a/../a/b".
    if (part == "..") return std::nullopt;
    // For "a//./b/" the parts are "a" and "b": the empty piece and "." are dropped, and the
    // trailing slash leaves nothing, ending the loop.
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

// Whether a symlink at `link` (components) with `target` stays inside the top folder.
bool link_stays_inside(const std::vector<std::string>& link, std::string_view target) {
  if (target.empty() || target.front() == '/') return false;
  // The caller has already refused a link at the top level, so this starts with at least the top
  // folder.
  std::vector<std::string> at(link.begin(), link.end() - 1);  // the link's directory
  while (!target.empty()) {
    auto slash = target.find('/');
    auto part = target.substr(0, slash);
    if (part == "..") {
      // Popping is refused once only the top folder is left. Example: a link at top/a/l with
      // target "../../x" starts at {top, a}, the first ".." pops to {top}, and the second returns
      // false.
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

// Builds the on-disk path of an already checked name below the canonical destination.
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
  // weakly_canonical resolves every link along the way, so a chain of links is followed to its
  // end; a read or resolve error counts as outside.
  auto real = std::filesystem::weakly_canonical(link.parent_path() / target, ec);
  if (ec) return false;
  auto rel = real.lexically_relative(top);
  // lexically_relative gives an empty path when no relative path exists, and a leading ".." when
  // the target lies above or beside top. A target equal to top gives "." and passes.
  return !rel.empty() && *rel.begin() != "..";
}

std::string error_of(archive* a, std::string_view what) {
  const char* msg = archive_error_string(a);
  // libarchive may hold no message, hence the fallback text.
  return std::string(what) + ": " + (msg ? msg : "unknown error");
}

tv::Expected<Reader, std::string> open_reader(std::span<const std::uint8_t> data) {
  Reader in(archive_read_new());
  if (!in) return tv::unexpected(std::string("libarchive could not be initialised"));
  // Only the gzip filter and tar support are enabled, so other compressions or formats fail when
  // the first header is read.
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_memory(in.get(), data.data(), data.size()) != ARCHIVE_OK)
    return tv::unexpected(error_of(in.get(), "cannot read the archive"));
  return in;
}

// Reads the headers through (the data is skipped, not written) and checks the entries' count
// and sizes against the caps and the free space at `dest`, stopping at the first header
// beyond a cap, before its data is unpacked.
tv::Expected<void, std::string> check_size(std::span<const std::uint8_t> data, const std::filesystem::path& dest,
                                           const ExtractLimits& limits) {
  // A reader of its own: this pass consumes it, and extraction has to start again from the first
  // header.
  auto in = open_reader(data);
  if (!in) return tv::unexpected(in.error());
  std::uint64_t entries = 0, bytes = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in->get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // ARCHIVE_OK and ARCHIVE_WARN both go on; only worse codes stop.
    if (r < ARCHIVE_WARN) return tv::unexpected(error_of(in->get(), "damaged archive"));
    if (++entries > limits.max_entries)
      return tv::unexpected("the update holds more than " + std::to_string(limits.max_entries) + " entries");
    // Sizes come from the headers, and a header without a size adds nothing.
    const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    if (size > 0) bytes += static_cast<std::uint64_t>(size);
    // Checked after every header, so an archive that claims huge sizes is refused before anything
    // is written.
    if (bytes > limits.max_bytes)
      return tv::unexpected("the update unpacks to more than " + std::to_string(limits.max_bytes) + " bytes");
  }
  struct statvfs vfs {};
  if (::statvfs(dest.c_str(), &vfs) != 0)
    return tv::unexpected("cannot find the free space in " + dest.string() + ": " + std::strerror(errno));
  // Every entry may take a block beyond its bytes.
  const std::uint64_t needed = bytes + entries * vfs.f_frsize;
  // f_bavail counts the blocks free to unprivileged users. Example: 1000 entries holding 1048576
  // bytes, on 4096-byte fragments, need 1048576 + 4096000 = 5144576 bytes.
  const std::uint64_t available = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (needed > available)
    return tv::unexpected("not enough free space in " + dest.string() + " for the update: it needs " +
                          std::to_string(needed) + " bytes, " + std::to_string(available) + " are free");
  return {};
}

}  // namespace

tv::Expected<std::filesystem::path, std::string> extract_bundle(std::span<const std::uint8_t> data,
                                                                const std::filesystem::path& dest_in,
                                                                const ExtractLimits& limits) {
  std::error_code ec;
  // Without symlinks in the destination's own path, the secure-symlink check only sees the
  // archive's entries.
  const auto dest = std::filesystem::canonical(dest_in, ec);
  if (ec) return tv::unexpected("cannot use " + dest_in.string() + ": " + ec.message());
  // The size pass runs before anything is created under dest.
  if (auto fits = check_size(data, dest, limits); !fits) return tv::unexpected(fits.error());

  auto opened = open_reader(data);
  if (!opened) return tv::unexpected(opened.error());
  // A second reader, starting again from the first header.
  Reader in = std::move(*opened);
  Writer out(archive_write_disk_new());
  if (!out) return tv::unexpected(std::string("libarchive could not be initialised"));
  // Names are written below the absolute destination, so absolute paths and ".." are refused
  // by the checks below on the archive's own names rather than by ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);

  // The first real entry's first component; every later entry must start with it.
  std::optional<std::string> top;
  // Full paths of the symlinks written, resolved only after the last entry.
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
    // A name made only of "." and slashes names the destination itself.
    if (parts->empty()) continue;  // "./"
    if (!top) top = (*parts)[0];
    if ((*parts)[0] != *top) return tv::unexpected("archive has more than one top folder: " + name);

    const char* hard = archive_entry_hardlink(entry);
    // A hard link entry counts as a regular file for the type check and the top-entry rule.
    const auto type = hard ? AE_IFREG : archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      return tv::unexpected("archive holds a special file: " + name);
    // The single-component entry must be the top folder itself, so a file or link cannot take the
    // top name.
    if (parts->size() == 1 && type != AE_IFDIR) return tv::unexpected("archive's top entry is not a folder: " + name);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      // A missing target is refused like an outside one.
      if (!target || !link_stays_inside(*parts, target))
        return tv::unexpected("link leaves the archive's folder: " + name);
      links.emplace_back(joined(dest, *parts));
    }
    if (hard) {
      auto target = components(hard);
      // The target goes through the same name checks and must start with the same top folder.
      if (!target || target->empty() || (*target)[0] != *top)
        return tv::unexpected("hard link leaves the archive's folder: " + name);
      // Both the link target and the entry's name are rewritten to absolute paths under dest, so
      // neither depends on the process's working directory.
      archive_entry_copy_hardlink(entry, joined(dest, *target).c_str());
    }
    archive_entry_copy_pathname(entry, joined(dest, *parts).c_str());

    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return tv::unexpected(error_of(out.get(), "cannot write " + name));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    // Blocks are written at their own offsets; an entry with no data gets ARCHIVE_EOF on the first
    // read.
    while ((r = archive_read_data_block(in.get(), &block, &size, &offset)) == ARCHIVE_OK) {
      if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
        return tv::unexpected(error_of(out.get(), "cannot write " + name));
    }
    // Anything but the end of the data, ARCHIVE_WARN included, is treated as a read failure.
    if (r != ARCHIVE_EOF) return tv::unexpected(error_of(in.get(), "damaged archive"));
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return tv::unexpected(error_of(out.get(), "cannot write " + name));
  }
  // Closing lets the writer finish work held back until the end, so a failure here fails the
  // extraction.
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return tv::unexpected(error_of(out.get(), "cannot finish the unpacked files"));
  // An archive with no entries, or with only "./", has no top folder.
  if (!top) return tv::unexpected(std::string("archive is empty"));
  const auto result = dest / *top;
  // symlink_status does not follow links, so a top that ended up as a link is refused.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(result, ec)))
    return tv::unexpected("archive's top entry is not a folder: " + *top);
  // Checked only now, when every link and folder a target may pass through exists.
  for (const auto& link : links)
    if (!resolves_inside(link, result))
      return tv::unexpected("link leaves the archive's folder: " + link.lexically_relative(dest).string());
  return result;
}

}  // namespace updater
