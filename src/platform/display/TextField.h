#pragma once

#include <cstdint>
#include <string>

#include "platform/display/DisplayObject.h"

namespace vexelon {

enum class TextAlign { Left, Center, Right };

// A line or lines of text laid out by Pango. The field's origin is on the first line's
// baseline, at the alignment point: lines start there (left), are centred on it, or end there
// (right); each "\n" starts a new line below. Text is drawn at the resolution it is shown at.
class TextField : public DisplayObject {
 public:
  static constexpr const char* DEFAULT_FONT = "DejaVu Sans";
  static constexpr double DEFAULT_SIZE = 12;
  // Larger sizes are drawn at this size; nothing is that large on a screen.
  static constexpr double MAX_SIZE = 4096;

  TextField() = default;

  // UTF-8; invalid sequences show as replacement characters.
  const std::string& text() const { return _text; }
  void setText(std::string text);
  // The em size in the field's units (pixels when unscaled).
  double size() const { return _size; }
  void setSize(double size);
  // 0xRRGGBB.
  uint32_t color() const { return _color; }
  void setColor(uint32_t rgb);
  TextAlign align() const { return _align; }
  void setAlign(TextAlign align);
  const std::string& font() const { return _font; }
  void setFont(std::string family);
  bool bold() const { return _bold; }
  void setBold(bool bold);

  // The laid-out text's size.
  double textWidth() const { return metrics().box.width; }
  double textHeight() const { return metrics().box.height; }

  bool interactive() const override { return true; }

 protected:
  Bounds contentBounds() const override { return metrics().box; }
  Status paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const override;

 private:
  struct Metrics {
    Bounds box;  // the lines' logical extent
    Bounds ink;  // what the glyphs cover, which can reach past it
    double left = 0;
    double baseline = 0;
  };
  const Metrics& metrics() const;
  void changed();

  std::string _text;
  double _size = DEFAULT_SIZE;
  uint32_t _color = 0x000000;
  TextAlign _align = TextAlign::Left;
  std::string _font = DEFAULT_FONT;
  bool _bold = true;
  mutable bool _metricsKnown = false;
  mutable Metrics _metrics;
};

}  // namespace vexelon
