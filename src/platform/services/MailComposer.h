#pragma once

#include <functional>

#include "platform/base/Result.h"
#include "platform/services/MailHandOff.h"
#include "platform/services/MailMessage.h"

namespace vexelon {

// Opens a new e-mail in the user's mail program.
class MailComposer {
 public:
  virtual ~MailComposer() = default;

  // Whether this machine has a way to open one.
  virtual bool isSupported() const = 0;
  // Hands the message over and returns at once; the user sends it, or not. Fails when the
  // composer is not supported or the hand-off could not start; one that started ends with an
  // onFinished.
  virtual Status compose(const MailMessage& message) = 0;
  // Delivers the ends of hand-offs, never waiting; the frame driver calls it once a frame.
  virtual void poll() {}

  std::function<void(const MailHandOff& handOff)> onFinished;
};

}  // namespace vexelon
