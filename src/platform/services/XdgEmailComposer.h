#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/services/MailComposer.h"

namespace vexelon {

// Opens the message in the desktop's mail program through xdg-email (xdg-utils), run with an
// argument vector, never through a shell. Supported while xdg-email is found on $PATH.
class XdgEmailComposer : public MailComposer {
 public:
  static constexpr const char* PROGRAM = "xdg-email";

  bool isSupported() const override;
  // Starts xdg-email and returns without waiting for it: it may stay until the mail program
  // closes. The finished program is collected in the background.
  Status compose(const MailMessage& message) override;

  // The arguments after the program's name. Refuses an address that would read as an option
  // and an attachment that is not a readable file.
  static Result<std::vector<std::string>> arguments(const MailMessage& message);
  // The first executable regular file called `name` in the folders of $PATH (empty entries,
  // which would mean the working folder, are skipped), or an empty string.
  static std::string findOnPath(std::string_view name);
};

}  // namespace vexelon
