#include "platform/zip/ZipArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace vexelon {

namespace {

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

Error zipError(const char* what, zip_error_t* error) {
  std::string message = std::string("ZIP archive: ") + what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  return makeError(std::move(message));
}

}  // namespace

Result<std::vector<uint8_t>> makeZip(const std::string& name, std::span<const uint8_t> bytes) {
  if (name.empty()) return makeError("a ZIP entry needs a name");
  if (name.find('\0') != std::string::npos) return makeError("a ZIP entry name holds a NUL byte");
  if (name.back() == '/') return makeError("a ZIP entry name must name a file, not a folder");
  if (!isUtf8(name)) return makeError("a ZIP entry name must be UTF-8 text");

  zip_error_t error;
  zip_error_init(&error);
  SourcePtr archiveBytes(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!archiveBytes) return zipError("no memory buffer", &error);

  zip_t* archive = zip_open_from_source(archiveBytes.get(), ZIP_TRUNCATE, &error);
  if (!archive) return zipError("cannot open", &error);
  // The archive would free its source on close; the bytes are still to be read from it.
  zip_source_keep(archiveBytes.get());

  // The entry reads straight from `bytes`, which outlive zip_close below.
  zip_source_t* entry = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  zip_int64_t index = entry ? zip_file_add(archive, name.c_str(), entry, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (entry) zip_source_free(entry);
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    return zipError("cannot add the entry", &error);
  }
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
      zip_close(archive) != 0) {
    zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    return zipError("cannot write", &error);
  }

  zip_source_t* source = archiveBytes.get();
  if (zip_source_open(source) != 0) return makeError("ZIP archive: cannot read the result back");
  std::vector<uint8_t> out;
  zip_int64_t size = -1;
  if (zip_source_seek(source, 0, SEEK_END) == 0) size = zip_source_tell(source);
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

}  // namespace vexelon
