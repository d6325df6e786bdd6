#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"
#include "platform/services/MailComposer.h"

namespace vexelon {

// Opens the message in the desktop's mail program through xdg-email (xdg-utils), run with an
// argument vector, never through a shell. Supported while xdg-email is found on $PATH.
class XdgEmailComposer : public MailComposer {
 public:
  static constexpr const char* PROGRAM = "xdg-email";
  // What is kept of xdg-email's output for the log.
  static constexpr size_t MAX_OUTPUT = 64 << 10;

  XdgEmailComposer() = default;
  XdgEmailComposer(const XdgEmailComposer&) = delete;
  XdgEmailComposer& operator=(const XdgEmailComposer&) = delete;
  // Hand-offs still running go on; they are collected in the background.
  ~XdgEmailComposer() override;

  bool isSupported() const override;
  // Starts xdg-email and returns without waiting for it; poll() reports its exit status, with
  // what it wrote (which never reaches the terminal). An attachment whose path the mail
  // programs' command lines would misquote goes through a link with a plain name in a private
  // temporary folder.
  Status compose(const MailMessage& message) override;
  void poll() override;

  // The arguments after the program's name. Refuses an address that would read as an option
  // and an attachment that is not a readable file.
  static Result<std::vector<std::string>> arguments(const MailMessage& message);
  // The first executable regular file called `name` in the folders of $PATH (empty entries,
  // which would mean the working folder, are skipped), or an empty string.
  static std::string findOnPath(std::string_view name);
  // Whether xdg-email's back-ends would misquote this path in a mail program's command line.
  static bool needsPlainName(std::string_view path);

 private:
  struct Running {
    pid_t pid = -1;
    int output = -1;
    MailMessage message;
    // The private folder of the attachment's link, if it has one.
    std::string linkFolder;
  };

  std::vector<Running> _running;
};

}  // namespace vexelon
