#pragma once

#include <string>

namespace vexelon {

// An e-mail handed to the user's mail program, which shows it for editing before anything is
// sent.
struct MailMessage {
  std::string to;              // one address; empty leaves it to the user
  std::string subject;         // plain text
  std::string body;            // plain text; may be empty
  std::string attachmentPath;  // a file to attach; empty for none
};

}  // namespace vexelon
