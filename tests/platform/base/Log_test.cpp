/*
 * Checks that log lines reach stderr only while the process-wide switch is on, and that the
 * environment variable merely answers whether logging is wanted.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <string>

#include "support/EnvOverride.h"

namespace vexelon {
namespace {

// Puts the sink back as the test found it.
class LogTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so one test cannot leave the switch changed for the next.
  void TearDown() override { Log::setEnabled(_was); }

  static std::string written(const std::string& txt) {
    ::testing::internal::CaptureStderr();
    Log::line(txt);
    return ::testing::internal::GetCapturedStderr();
  }

 private:
  // Read while the fixture is constructed, before a test body can change the switch.
  bool _was = Log::enabled();
};

TEST_F(LogTest, SilentUntilSwitchedOnThenOneLineACall) {
  Log::setEnabled(false);
  EXPECT_FALSE(Log::enabled());
  EXPECT_EQ(written("tiff header : error"), "");
  Log::setEnabled(true);
  EXPECT_TRUE(Log::enabled());
  EXPECT_EQ(written("tiff header : error"), "tiff header : error\n");
  // An empty text still produces its newline, so it differs from the silence while switched off.
  EXPECT_EQ(written(""), "\n");
  Log::setEnabled(false);
  EXPECT_EQ(written("after"), "");
}

TEST_F(LogTest, OnlyDebugOneInTheEnvironmentAsksForTheLines) {
  struct Case {
    const char* value;  // null: unset
    bool asks;
  };
  const Case cases[] = {{"1", true},  {nullptr, false}, {"", false},
                        {"0", false}, {"true", false},  {"11", false}};
  for (const Case& c : cases) {
    const testing::EnvOverride debug("VEXELON_DEBUG", c.value);
    EXPECT_EQ(Log::requestedByEnvironment(), c.asks) << (c.value ? c.value : "(unset)");
    // Asking is not switching on: only an entry point does that.
    Log::setEnabled(false);
    EXPECT_EQ(written("x"), "");
  }
}

}  // namespace
}  // namespace vexelon
