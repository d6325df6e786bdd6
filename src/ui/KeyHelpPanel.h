#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bounds.h"
#include "ui/MouseBlock.h"

namespace vexelon {

class Shape;
class TextField;

// The keyboard's help: a dimmed backdrop over the whole screen and, in its middle, a card in
// the tooltip's look with the keys in one column and what they do in the next. Like any
// MouseBlock it keeps presses from what lies behind and reports them as TOUCH_INTERCEPTED,
// which is the owner's cue to close it.
//
// The text has one entry a line, the key and its meaning parted by three spaces; a line
// without them spans both columns, an empty line leaves a gap.
class KeyHelpPanel : public MouseBlock {
 public:
  static constexpr const char* TITLE = "KEYS";
  static constexpr const char* CLOSE_HINT = "Any key or a tap closes this help.";

  explicit KeyHelpPanel(const std::string& text);

  // Sizes the card to the screen of w × h pixels and centres it.
  void layout(double w, double h);

  const std::string& text() const { return _text; }
  // The card's box, in the panel's pixels.
  Bounds card() const { return _cardBox; }
  // Every line of text on the card: title, keys, meanings, notes.
  const std::vector<std::shared_ptr<TextField>>& fields() const { return _fields; }
  double textSize() const { return _size; }

 private:
  struct Row {
    std::shared_ptr<TextField> key;      // null for a line that spans both columns
    std::shared_ptr<TextField> meaning;  // null for a gap
  };

  void place(double size, double w, double h);

  std::string _text;
  std::shared_ptr<Shape> _card;
  std::shared_ptr<TextField> _title;
  std::shared_ptr<TextField> _hint;
  std::vector<Row> _rows;
  std::vector<std::shared_ptr<TextField>> _fields;
  Bounds _cardBox;
  double _size = 0;
};

}  // namespace vexelon
