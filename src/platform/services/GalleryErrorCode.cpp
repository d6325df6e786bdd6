#include "platform/services/GalleryErrorCode.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace vexelon {

namespace {

constexpr int NO_ROOM[] = {ENOSPC, EDQUOT, EFBIG};

}  // namespace

int GalleryErrorCode::fromErrno(int err) {
  for (const int e : NO_ROOM) {
    if (err == e) return NO_SPACE;
  }
  return IO_ERROR;
}

// File.h's errors carry the cause only as std::strerror's text, so that text is what is matched.
int GalleryErrorCode::fromFileError(const Error& error) {
  for (const int e : NO_ROOM) {
    if (error.message.find(std::strerror(e)) != std::string::npos) return NO_SPACE;
  }
  return IO_ERROR;
}

}  // namespace vexelon
