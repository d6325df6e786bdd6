#pragma once

#include "platform/base/Result.h"

namespace vexelon {

// The numeric codes the gallery reports its failures with; the shell shows a message by code.
struct GalleryErrorCode {
  // There is no room for the file: the disk (or the user's quota) is full, or the file is
  // larger than the system lets this program write.
  static constexpr int NO_SPACE = 3004;
  // Any other failure to read or write a file: rights, a missing folder, a failing disk.
  static constexpr int IO_ERROR = 2038;

  // The code for a failed file operation's errno value.
  static int fromErrno(int err);
  // The code for an error of platform/File.h, which names the cause in the system's words.
  static int fromFileError(const Error& error);
};

}  // namespace vexelon
