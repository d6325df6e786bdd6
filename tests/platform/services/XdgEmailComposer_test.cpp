#include "platform/services/XdgEmailComposer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/ScratchDir.h"

namespace vexelon::testing {
namespace {

class XdgEmailComposerTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    if (const char* p = std::getenv("PATH")) _oldPath = p;
  }
  void TearDown() override {
    ::setenv("PATH", _oldPath.c_str(), 1);
    ScratchDirTest::TearDown();
  }

  std::filesystem::path writeFile(const std::string& folder, const std::string& name,
                                  const std::string& text, bool executable) {
    const std::filesystem::path dir = _dir / folder;
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / name;
    std::ofstream(file) << text;
    ::chmod(file.c_str(), executable ? 0755 : 0644);
    return file;
  }

  std::string _oldPath;
};

TEST_F(XdgEmailComposerTest, ArgumentsCarryTheMessageAsItIs) {
  const std::filesystem::path attachment = writeFile("files", "a b.zip", "zip", false);
  struct Case {
    MailMessage message;
    std::vector<std::string> args;
  } cases[] = {
      {{"support@vexelon.app", "Support Request", "", ""},
       {"--utf8", "--subject", "Support Request", "support@vexelon.app"}},
      {{"", "Söme; $(text)", "two\nlines", attachment.string()},
       {"--utf8", "--subject", "Söme; $(text)", "--body", "two\nlines", "--attach",
        attachment.string()}},
  };
  for (const Case& c : cases) {
    Result<std::vector<std::string>> args = XdgEmailComposer::arguments(c.message);
    ASSERT_TRUE(args.ok()) << args.error().message;
    EXPECT_EQ(*args, c.args);
  }
  EXPECT_FALSE(XdgEmailComposer::arguments({"--help", "", "", ""}).ok());
  const Result<std::vector<std::string>> missing =
      XdgEmailComposer::arguments({"a@b.c", "", "", (_dir / "nothing.zip").string()});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().message.find("nothing.zip"), std::string::npos);
}

TEST_F(XdgEmailComposerTest, IsSupportedOnlyWithAnExecutableOnThePath) {
  writeFile("plain", "xdg-email", "#!/bin/sh\n", false);
  const std::filesystem::path runnable = writeFile("bin", "xdg-email", "#!/bin/sh\n", true);
  XdgEmailComposer mail;
  ::setenv("PATH", (_dir / "plain").c_str(), 1);
  EXPECT_FALSE(mail.isSupported());
  EXPECT_FALSE(mail.compose({"a@b.c", "s", "", ""}).ok());
  ::setenv("PATH", ("::" + (_dir / "plain").string() + ":" + (_dir / "bin").string()).c_str(), 1);
  EXPECT_TRUE(mail.isSupported());
  EXPECT_EQ(XdgEmailComposer::findOnPath("xdg-email"), runnable.string());
}

TEST_F(XdgEmailComposerTest, RunsTheProgramWithTheArgumentsAndNoShell) {
  const std::filesystem::path out = _dir / "args.txt";
  // Writes its arguments one a line, then renames, so that the file appears whole.
  writeFile("bin", "xdg-email",
            "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                out.string() + ".part\"\nmv \"" + out.string() + ".part\" \"" + out.string() +
                "\"\n",
            true);
  ::setenv("PATH", (_dir / "bin").c_str(), 1);
  XdgEmailComposer mail;
  ASSERT_TRUE(mail.compose({"help@example.org", "Hi; `touch x` $HOME", "", ""}).ok());
  // The program runs on its own; wait for it without timing anything.
  for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  EXPECT_EQ(got.str(), "--utf8\n--subject\nHi; `touch x` $HOME\nhelp@example.org\n");
  EXPECT_FALSE(std::filesystem::exists(_dir / "x"));
}

}  // namespace
}  // namespace vexelon::testing
