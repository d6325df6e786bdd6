/*
 * Tests handing a mail to xdg-email, with a script in the scratch folder taking the program's
 * place. Building the arguments and searching PATH are checked on their own, then a real run whose
 * script writes down what it was given. The last tests follow the whole hand-off: compose() starts
 * the program, and a later poll() reports the outcome, the output and the message through
 * onFinished. PATH belongs to the whole process, so it is saved before a test changes it and put
 * back afterwards.
 */
#include "platform/services/XdgEmailComposer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/EnvOverride.h"
#include "support/ScratchDir.h"

namespace vexelon::testing {
namespace {

class XdgEmailComposerTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // Copied into a string, because the pointer from getenv may not stay valid once setenv changes
    // the variable.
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
    // The temporary stream closes here, before a script can be run; Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream(file) << text;
    ::chmod(file.c_str(), executable ? 0755 : 0644);
    return file;
  }

  std::string _oldPath;
};

TEST_F(XdgEmailComposerTest, ArgumentsCarryTheMessageAsItIs) {
  const std::filesystem::path attachment = writeFile("files", "a b.zip", "zip", false);
  // An empty field adds no option, and the address comes last without one. Quoting is left out on
  // purpose: the $(text) and the line break are expected unchanged, each inside a single argument.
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
  // An address that begins with a dash would be read by the program as an option, so it is
  // refused.
  EXPECT_FALSE(XdgEmailComposer::arguments({"--help", "", "", ""}).ok());
  const Result<std::vector<std::string>> missing =
      XdgEmailComposer::arguments({"a@b.c", "", "", (_dir / "nothing.zip").string()});
  ASSERT_FALSE(missing.ok());
  // The message names the missing file, so the user can tell which attachment is meant.
  EXPECT_NE(missing.error().message.find("nothing.zip"), std::string::npos);
}

TEST_F(XdgEmailComposerTest, IsSupportedOnlyWithAnExecutableOnThePath) {
  writeFile("plain", "xdg-email", "#!/bin/sh\n", false);
  const std::filesystem::path runnable = writeFile("bin", "xdg-email", "#!/bin/sh\n", true);
  XdgEmailComposer mail;
  ::setenv("PATH", (_dir / "plain").c_str(), 1);
  // The file is there under the right name, but without the right to execute it does not count.
  EXPECT_FALSE(mail.isSupported());
  EXPECT_FALSE(mail.compose({"a@b.c", "s", "", ""}).ok());
  ::setenv("PATH", ("::" + (_dir / "plain").string() + ":" + (_dir / "bin").string()).c_str(), 1);
  EXPECT_TRUE(mail.isSupported());
  // The search passes over the two empty entries and the file that cannot be run, and goes on to
  // the last folder.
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
  // Success here means that the program was started, not that it has finished.
  ASSERT_TRUE(mail.compose({"help@example.org", "Hi; `touch x` $HOME", "", ""}).ok());
  // The program runs on its own; wait for it without timing anything.
  for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  // A shell would have replaced $HOME and run the text in backquotes; the subject arrives
  // literally and on one line.
  EXPECT_EQ(got.str(), "--utf8\n--subject\nHi; `touch x` $HOME\nhelp@example.org\n");
  EXPECT_FALSE(std::filesystem::exists(_dir / "x"));
}

// A stand-in for xdg-email: writes its arguments, each ended by a NUL, to args.bin (whole, by a
// rename), says something on both outputs and exits with $FAKE_MAIL_STATUS.
class XdgEmailHandOffTest : public XdgEmailComposerTest {
 protected:
  void SetUp() override {
    // Comes first, because it makes the scratch folder and saves PATH, which is changed below.
    XdgEmailComposerTest::SetUp();
    _out = _dir / "args.bin";
    writeFile("bin", "xdg-email",
              "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\0' \"$@\" > \"" + _out.string() +
                  ".part\"\nmv \"" + _out.string() + ".part\" \"" + _out.string() +
                  "\"\necho 'said on stdout'\necho 'said on stderr' >&2\nexit "
                  "\"${FAKE_MAIL_STATUS:-0}\"\n",
              true);
    ::setenv("PATH", (_dir / "bin").c_str(), 1);
    _mail.onFinished = [this](const MailHandOff& handOff) { _ended.push_back(handOff); };
  }

  // Polls, as the frame loop does, until the hand-off has ended; no time is measured.
  void waitForEnd(size_t count) {
    // Waits at most 2000 times 10 ms, about 20 seconds. The count is that of hand-offs since
    // _ended was last cleared.
    for (int i = 0; i < 2000 && _ended.size() < count; ++i) {
      _mail.poll();
      if (_ended.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(_ended.size(), count) << "xdg-email never ended";
  }

  std::vector<std::string> arguments() const {
    std::stringstream got;
    got << std::ifstream(_out, std::ios::binary).rdbuf();
    std::vector<std::string> args;
    std::string arg;
    for (const char c : got.str()) {
      // A NUL cannot occur inside an argument, so it separates them without doubt, even when a
      // file name contains a line break.
      if (c == '\0') {
        args.push_back(arg);
        arg.clear();
      } else {
        arg += c;
      }
    }
    return args;
  }

  std::filesystem::path _out;
  XdgEmailComposer _mail;
  std::vector<MailHandOff> _ended;
};

TEST_F(XdgEmailHandOffTest, ReportsHowTheHandOffEndedAndKeepsItsOutputOffTheTerminal) {
  // Exit statuses 3 and 4 must lead to different reasons, so a missing mail program can be told
  // from one that failed to open.
  const struct {
    const char* status;
    bool ok;
    const char* reason;
  } cases[] = {
      {"0", true, ""}, {"3", false, "no mail program"}, {"4", false, "could not be opened"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("exit status ") + c.status);
    // Set before compose(), because the program gets its environment when it starts.
    EnvOverride status("FAKE_MAIL_STATUS", c.status);
    _ended.clear();
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(_mail.compose({"help@example.org", "Hi", "", ""}).ok());
    EXPECT_TRUE(_ended.empty()) << "the outcome comes from poll(), never from compose()";
    waitForEnd(1);
    // Read only after the program has ended, so anything it had sent to the inherited error output
    // would be in the captured text.
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(terminal.find("said on"), std::string::npos) << terminal;
    const MailHandOff& handOff = _ended[0];
    EXPECT_EQ(handOff.message.to, "help@example.org");
    EXPECT_EQ(handOff.outcome.ok(), c.ok);
    if (!c.ok) {
      EXPECT_NE(handOff.outcome.error().message.find(c.reason), std::string::npos)
          << handOff.outcome.error().message;
    }
    EXPECT_NE(handOff.output.find("said on stdout"), std::string::npos) << handOff.output;
    EXPECT_NE(handOff.output.find("said on stderr"), std::string::npos) << handOff.output;
  }
}

TEST_F(XdgEmailHandOffTest, AttachesAPathTheMailProgramsMisquoteThroughALinkWithAPlainName) {
  namespace fs = std::filesystem;
  // Quotes, commas and line breaks each become an underscore, so say "hi".zip turns into say
  // _hi_.zip, while spaces and brackets pass. In the sixth row only the folder is troublesome: the
  // link keeps the file's name and lies elsewhere.
  const struct {
    std::string folder;
    std::string name;
    std::string plain;  // empty: passed as it is
    const char* status;
  } cases[] = {
      {"files", "a b (1).zip", "", "0"},
      {"files", "it's.zip", "it_s.zip", "0"},
      {"files", "say \"hi\".zip", "say _hi_.zip", "0"},
      {"files", "a,b.zip", "a_b.zip", "0"},
      {"files", "two\nlines.zip", "two_lines.zip", "0"},
      {"o'neil, \"docs\"", "export.zip", "export.zip", "0"},
      // The mail program never had the link: it goes with the failed hand-off.
      {"files", "last,one.zip", "last_one.zip", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + "/" + c.name);
    EnvOverride status("FAKE_MAIL_STATUS", c.status);
    const fs::path file = writeFile(c.folder, c.name, "zip of " + c.name, false);
    // Removes the previous row's arguments, so that they cannot be taken for this one's.
    fs::remove(_out);
    _ended.clear();
    ASSERT_TRUE(_mail.compose({"", "PDF", "", file.string()}).ok());
    waitForEnd(1);
    const std::vector<std::string> args = arguments();
    const auto at = std::find(args.begin(), args.end(), "--attach");
    ASSERT_NE(at, args.end());
    ASSERT_NE(at + 1, args.end());
    const fs::path attached = *(at + 1);
    EXPECT_EQ(_ended[0].message.attachmentPath, file.string()) << "the user's own path is reported";
    if (c.plain.empty()) {
      EXPECT_EQ(attached, file);
      continue;
    }
    // Checks the complete path, since a quote or comma in the link's folder would cause the same
    // trouble as one in its name.
    EXPECT_FALSE(XdgEmailComposer::needsPlainName(attached.string())) << attached;
    EXPECT_EQ(attached.filename(), c.plain);
    // After a failure the link's folder is gone by the time the outcome is reported. After a
    // success it stays, because the mail program may read the attachment later.
    if (std::string(c.status) != "0") {
      EXPECT_FALSE(fs::exists(attached.parent_path())) << "the link outlived a failed hand-off";
      continue;
    }
    ASSERT_TRUE(fs::is_symlink(attached));
    // Follows the link, so it proves that the link leads to the user's file itself and not to a
    // copy.
    EXPECT_TRUE(fs::equivalent(attached, file));
    // Private: nobody else may swap the link for another file.
    EXPECT_EQ(fs::status(attached.parent_path()).permissions(), fs::perms::owner_all);
    std::stringstream content;
    content << std::ifstream(attached).rdbuf();
    EXPECT_EQ(content.str(), "zip of " + c.name);
    // A successful hand-off leaves the link in place, so the test removes its folder itself.
    fs::remove_all(attached.parent_path());
  }
}

}  // namespace
}  // namespace vexelon::testing
