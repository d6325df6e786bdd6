/*
 * Packs files into a ZIP archive in memory and unpacks one again, leaving the format itself to
 * libzip. Both makeZip forms wrap their input as Piece records for build, which checks the names,
 * has the library write into a memory source and reads that source back as the result. readZip
 * goes the other way and holds the entry count and declared sizes to the caller's limits before it
 * unpacks each entry. Ownership of libzip's handles passes to the archive at set points, so the
 * order of calls matters.
 */
#include "platform/zip/ZipArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace vexelon {

namespace {

// Decodes each sequence to its code point, so that a well-shaped but forbidden form is caught too.
// E2 82 AC gives 0x2, then 0x82, then 0x20AC, above the 0x800 minimum for three bytes; C0 80 gives
// 0, below 0x80, and is refused.
bool isUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    uint32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text fails here, which keeps text[i + k] below in
    // range.
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t MIN_CODE[] = {0, 0x80, 0x800, 0x10000};
    if (code < MIN_CODE[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

struct SourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// Finishes the error it is given, so the caller must not use it afterwards; the message is copied
// out first because its text may belong to the error.
Error zipError(const char* what, zip_error_t* error) {
  std::string message = std::string("ZIP archive: ") + what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  return makeError(std::move(message));
}

Status checkName(const std::string& name) {
  if (name.empty()) return makeError("a ZIP entry needs a name");
  if (name.find('\0') != std::string::npos) return makeError("a ZIP entry name holds a NUL byte");
  if (name.back() == '/') return makeError("a ZIP entry name must name a file, not a folder");
  if (!isUtf8(name)) return makeError("a ZIP entry name must be UTF-8 text");
  return Ok{};
}

// Works on a copy of the codes, since zipError finishes its argument and the archive's own error
// belongs to the archive. It has to run before zip_discard, which frees the archive.
Error archiveError(zip_t* archive, const char* what) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                zip_error_code_system(zip_get_error(archive)));
  return zipError(what, &error);
}

// Entries are read straight from spans the caller keeps until the archive is closed.
struct Piece {
  const std::string* name;
  std::span<const uint8_t> bytes;
  bool deflate;
  int level;
};

Result<std::vector<uint8_t>> build(std::span<const Piece> pieces) {
  // Names are settled before any libzip handle exists, so these returns have nothing to release.
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (Status s = checkName(*pieces[i].name); !s) return s.error();
    for (size_t j = 0; j < i; ++j) {
      if (*pieces[j].name == *pieces[i].name) {
        return makeError("a ZIP archive cannot hold two files named " + *pieces[i].name);
      }
    }
  }

  zip_error_t error;
  zip_error_init(&error);
  SourcePtr archiveBytes(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!archiveBytes) return zipError("no memory buffer", &error);

  zip_t* archive = zip_open_from_source(archiveBytes.get(), ZIP_TRUNCATE, &error);
  if (!archive) return zipError("cannot open", &error);
  // The archive would free its source on close; the bytes are still to be read from it.
  zip_source_keep(archiveBytes.get());

  for (const Piece& piece : pieces) {
    // The final 0 leaves the bytes in the caller's ownership. They are read when zip_close writes
    // the archive, not here.
    zip_source_t* entry = zip_source_buffer(archive, piece.bytes.data(), piece.bytes.size(), 0);
    const zip_int64_t index =
        entry ? zip_file_add(archive, piece.name->c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
    // Once added, a source belongs to the archive; one that could not be added is still ours to
    // free.
    if (index < 0) {
      if (entry) zip_source_free(entry);
      Error e = archiveError(archive, "cannot add the entry");
      zip_discard(archive);
      return e;
    }
    const zip_int32_t method = piece.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE;
    const auto level = static_cast<zip_uint32_t>(piece.deflate ? piece.level : 0);
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, level) != 0) {
      Error e = archiveError(archive, "cannot write");
      zip_discard(archive);
      return e;
    }
  }
  // The compressing and writing happen in this call. When it fails the archive stays open and
  // still has to be discarded.
  if (zip_close(archive) != 0) {
    Error e = archiveError(archive, "cannot write");
    zip_discard(archive);
    return e;
  }

  zip_source_t* source = archiveBytes.get();
  if (zip_source_open(source) != 0) return makeError("ZIP archive: cannot read the result back");
  std::vector<uint8_t> out;
  zip_int64_t size = -1;
  if (zip_source_seek(source, 0, SEEK_END) == 0) size = zip_source_tell(source);
  // A short read empties the buffer, so it ends in the same error as a failed seek or a size of
  // zero.
  if (size > 0 && zip_source_seek(source, 0, SEEK_SET) == 0) {
    out.resize(static_cast<size_t>(size));
    const zip_int64_t got = zip_source_read(source, out.data(), out.size());
    if (got != size) out.clear();
  }
  zip_source_close(source);
  zip_error_fini(&error);
  if (out.empty()) return makeError("ZIP archive: cannot read the result back");
  return out;
}

struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

Result<std::vector<uint8_t>> makeZip(std::span<const ZipEntry> entries) {
  std::vector<Piece> pieces;
  pieces.reserve(entries.size());
  // Each Piece points into entries without copying file data, so entries must outlive the call to
  // build.
  for (const ZipEntry& e : entries) pieces.push_back({&e.name, e.bytes, e.deflate, e.level});
  return build(pieces);
}

Result<std::vector<uint8_t>> makeZip(const std::string& name, std::span<const uint8_t> bytes) {
  const Piece piece{&name, bytes, true, 0};
  return build(std::span<const Piece>(&piece, 1));
}

Result<std::vector<ZipEntry>> readZip(std::span<const uint8_t> bytes, const ZipLimits& limits) {
  // The library takes no bytes at all for an archive of no files; nothing is not an archive.
  if (bytes.empty()) return makeError("ZIP archive: the file is empty");
  zip_error_t error;
  zip_error_init(&error);
  SourcePtr source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
  if (!source) return zipError("no memory buffer", &error);
  std::unique_ptr<zip_t, ArchiveClose> archive(
      zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) return zipError("not a readable archive", &error);
  // The archive owns its source from here on.
  (void)source.release();
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return makeError("ZIP archive: its table of files cannot be read");
  if (static_cast<uint64_t>(count) > limits.maxEntries) {
    return makeError("ZIP archive: " + std::to_string(count) + " files, more than the " +
                     std::to_string(limits.maxEntries) + " it may hold");
  }
  std::vector<ZipEntry> entries;
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
      return makeError("ZIP archive: file " + std::to_string(i + 1) + " cannot be read");
    }
    ZipEntry entry;
    entry.name = st.name;
    if (entry.name.empty()) return makeError("ZIP archive: a file has no name");
    for (const ZipEntry& earlier : entries) {
      if (earlier.name == entry.name)
        return makeError("ZIP archive: two files named " + entry.name);
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
      return makeError("ZIP archive: " + entry.name + " is encrypted");
    }
    // Checked before this entry's buffer is allocated. With the default limits of 1024 MiB, two
    // entries of 600 MiB each pass the entry limit, but the second brings the total to 1200 MiB
    // and is refused. A declared size huge enough to wrap the total is caught by the entry limit
    // under those defaults.
    total += st.size;
    if (st.size > limits.maxEntryBytes || total > limits.maxTotalBytes) {
      return makeError("ZIP archive: " + entry.name + " unpacks to more than it may (" +
                       std::to_string(st.size) + " bytes)");
    }
    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive.get(), index, 0));
    if (!file) return archiveError(archive.get(), ("cannot open " + entry.name).c_str());
    entry.bytes.resize(static_cast<size_t>(st.size));
    zip_int64_t got = 0;
    while (static_cast<uint64_t>(got) < st.size) {
      const zip_int64_t n =
          zip_fread(file.get(), entry.bytes.data() + got,
                    static_cast<zip_uint64_t>(st.size) - static_cast<zip_uint64_t>(got));
      if (n <= 0) break;
      got += n;
    }
    // Reading past the end is what makes the library compare the CRC.
    uint8_t past = 0;
    const zip_int64_t extra = zip_fread(file.get(), &past, 1);
    // The extra read must give exactly 0: 1 means more data than the entry declared, and a
    // negative value means an error. An entry of size 0 skips the loop above and is judged by that
    // read alone.
    if (static_cast<uint64_t>(got) != st.size || extra != 0) {
      return makeError("ZIP archive: " + entry.name + " is damaged");
    }
    // Only the choice between stored and packed is carried over; level keeps its default of 0.
    entry.deflate = st.comp_method != ZIP_CM_STORE;
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace vexelon
