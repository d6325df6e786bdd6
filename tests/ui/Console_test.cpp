#include "ui/Console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Log.h"

namespace vexelon {
namespace {

// The shell's log and the engine's are one sink: --verbose switches the lines of both.
TEST(Console, IsTheShellsFrontToTheOneLogSink) {
  const bool was = Log::enabled();
  for (const bool on : {true, false}) {
    Console::setEnabled(on);
    EXPECT_EQ(Log::enabled(), on);
    ::testing::internal::CaptureStderr();
    Console::log("shell line");
    Log::line("engine line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), on ? "shell line\nengine line\n" : "")
        << on;
    Log::setEnabled(!on);
    EXPECT_EQ(Console::enabled(), !on);
  }
  Log::setEnabled(was);
}

}  // namespace
}  // namespace vexelon
