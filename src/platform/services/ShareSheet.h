#pragma once

#include <string>

namespace vexelon {

// The system's generic share of a short text (to messages, mail, social apps, ...).
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;

  virtual bool isSupported() const = 0;
  // Shows the share choices for the plain text; returns at once.
  virtual void share(const std::string& subject, const std::string& text) = 0;
};

}  // namespace vexelon
