#pragma once

#include <string>

namespace vexelon {

// The store's "rate this application" prompt. Where there is no store to rate in, it is not
// supported and the calls do nothing.
class RatePrompt {
 public:
  virtual ~RatePrompt() = default;

  virtual bool isSupported() const = 0;
  // Names the application's store entry and the prompt's words; the prompt's own rules decide
  // when to ask by itself.
  virtual void setUp(const std::string& appId, const std::string& title,
                     const std::string& message) = 0;
  // One more launch counted towards those rules.
  virtual void applicationLaunched() = 0;
  // Asks now.
  virtual void show(const std::string& title, const std::string& message) = 0;
};

}  // namespace vexelon
