#include "platform/File.h"

#include <gtest/gtest.h>

namespace vexelon {
namespace {

TEST(File, MissingFileNamesThePath) {
  const auto r = readFile("/nonexistent/vexelon/file.jpg");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("/nonexistent/vexelon/file.jpg"), std::string::npos);
}

}  // namespace
}  // namespace vexelon
