#pragma once

#include <memory>
#include <string>

#include "ui/MouseBlock.h"

namespace vexelon {

class TextField;

// The keyboard's help: a dimmed backdrop over the whole screen with the list of keys in its
// middle. Like any MouseBlock it keeps presses from what lies behind and reports them as
// TOUCH_INTERCEPTED, which is the owner's cue to close it.
class KeyHelpPanel : public MouseBlock {
 public:
  explicit KeyHelpPanel(const std::string& text);

  // Sizes and centres the text for a screen of w × h pixels.
  void layout(double w, double h);

  const TextField& text() const { return *_text; }

 private:
  std::shared_ptr<TextField> _text;
};

}  // namespace vexelon
