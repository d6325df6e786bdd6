#include "ui/KeyHelpPanel.h"

#include <algorithm>

#include "platform/display/TextField.h"

namespace vexelon {

namespace {
constexpr uint32_t BACKDROP = 0x000000;
constexpr double BACKDROP_ALPHA = 0.8;
constexpr uint32_t TEXT_COLOR = 0xFFFFFF;
// About twenty lines fit the shorter side of the screen.
constexpr double LINES_PER_SIDE = 28;
}  // namespace

KeyHelpPanel::KeyHelpPanel(const std::string& text)
    : MouseBlock(BACKDROP, BACKDROP_ALPHA), _text(std::make_shared<TextField>()) {
  _text->setText(text);
  _text->setColor(TEXT_COLOR);
  _text->setBold(false);
  _text->setAlign(TextAlign::Left);
  _text->setMouseEnabled(false);
  addChild(_text);
}

void KeyHelpPanel::layout(double w, double h) {
  _text->setSize(std::max(1.0, std::min(w, h) / LINES_PER_SIDE));
  // The field's origin is on its first baseline: one em below the top of the block of lines.
  _text->setPosition((w - _text->textWidth()) / 2, (h - _text->textHeight()) / 2 + _text->size());
}

}  // namespace vexelon
