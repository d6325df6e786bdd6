#pragma once

#include <string>

#include "platform/base/Result.h"
#include "platform/services/MailMessage.h"

namespace vexelon {

// How a hand-off of a message to the mail program ended.
struct MailHandOff {
  MailMessage message;
  // Ok when the mail program has the message; else what went wrong.
  Status outcome = Ok{};
  // What the hand-off program wrote, for the log.
  std::string output;
};

}  // namespace vexelon
