/*
 * Checks that an errno value and the text of a file error lead to the same gallery code, 3004 for
 * lack of room and 2038 for the other failures listed.
 */
#include "platform/services/GalleryErrorCode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vexelon {
namespace {

TEST(GalleryErrorCode, NoRoomIs3004AndEveryOtherFileFailureIs2038) {
  const struct {
    int err;
    int code;
  } cases[] = {
      {ENOSPC, 3004}, {EDQUOT, 3004}, {EFBIG, 3004},  {EIO, 2038},
      {EACCES, 2038}, {EPERM, 2038},  {ENOENT, 2038}, {EROFS, 2038},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GalleryErrorCode::fromErrno(c.err), c.code) << std::strerror(c.err);
    // platform/File.h words its errors "cannot write <path>: <the system's text>".
    const Error fileError{"cannot write /home/u/Pictures/Vexelon_1.jpg: " +
                          std::string(std::strerror(c.err))};
    // The error built here carries only text, so the code has to be recovered from the system's
    // wording.
    EXPECT_EQ(GalleryErrorCode::fromFileError(fileError), c.code) << fileError.message;
  }
}

}  // namespace
}  // namespace vexelon
