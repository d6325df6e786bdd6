/*
 * Builds the help card's text fields once from the given text, then sizes and draws them as often
 * as the screen changes. The constructor splits the text into rows but places nothing, so the
 * card's box has no size until layout runs. layout chooses a text size and hands it to place,
 * which measures the fields, sets the box and positions everything; a box too large for the screen
 * makes layout call place a second time.
 */
#include "ui/KeyHelpPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Shape.h"
#include "platform/display/TextField.h"

namespace vexelon {

namespace {
constexpr uint32_t BACKDROP = 0x000000;
constexpr double BACKDROP_ALPHA = 0.6;
// The tooltip banner's look.
constexpr uint32_t CARD_COLOR = 0x000000;
constexpr double CARD_ALPHA = 0.85;
constexpr uint32_t CARD_EDGE = 0xFFFFFF;
constexpr double CARD_EDGE_ALPHA = 0.18;
constexpr uint32_t TITLE_COLOR = 0xFFFFFF;
constexpr uint32_t KEY_COLOR = 0x00FFCC;
constexpr uint32_t MEANING_COLOR = 0xFFFFFF;
constexpr uint32_t NOTE_COLOR = 0xB4B4B4;
constexpr const char* COLUMN_SEPARATOR = "   ";
// In text sizes: the card's padding, the gap between the columns, the line pitch, the title's
// size and the corner radius.
constexpr double PADDING = 1.2;
constexpr double COLUMN_GAP = 1.2;
constexpr double LINE_PITCH = 1.45;
constexpr double TITLE_SCALE = 1.5;
constexpr double CORNER = 0.9;
// The card keeps this share of the screen free around it.
constexpr double SCREEN_SHARE = 0.9;
// The text's size: a thirtieth of the screen's shorter side, never above MAX nor under MIN
// pixels; smaller only when the card would not fit otherwise.
constexpr double SIDE_SHARE = 1.0 / 30;
constexpr double MAX_SIZE = 26;
constexpr double MIN_SIZE = 9;

std::shared_ptr<TextField> field(const std::string& text, uint32_t color, bool bold) {
  auto f = std::make_shared<TextField>();
  f->setText(text);
  f->setColor(color);
  f->setBold(bold);
  f->setAlign(TextAlign::Left);
  f->setMouseEnabled(false);
  return f;
}

void roundedRect(Graphics& g, double x, double y, double w, double h, double r) {
  // Held to half the shorter side, so that opposite corners never overlap on a small box.
  r = std::min({r, w / 2, h / 2});
  g.moveTo(x + r, y);
  g.lineTo(x + w - r, y);
  g.curveTo(x + w, y, x + w, y + r);
  g.lineTo(x + w, y + h - r);
  g.curveTo(x + w, y + h, x + w - r, y + h);
  g.lineTo(x + r, y + h);
  g.curveTo(x, y + h, x, y + h - r);
  g.lineTo(x, y + r);
  g.curveTo(x, y, x + r, y);
}

}  // namespace

KeyHelpPanel::KeyHelpPanel(const std::string& text)
    : MouseBlock(BACKDROP, BACKDROP_ALPHA), _text(text), _card(std::make_shared<Shape>()) {
  _card->setMouseEnabled(false);
  addChild(_card);
  _title = field(TITLE, TITLE_COLOR, true);
  _fields.push_back(_title);
  size_t start = 0;
  // The <= gives an empty text one empty row, and a text ending in a newline a last one: "a\n" has
  // size 2, and the pass that starts at 2 adds a gap.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    Row row;
    // The first run of three spaces parts the columns, and further spaces are skipped, so keys may
    // be padded: in "A     undo" the cut is at 1 and the meaning starts at 6.
    if (const size_t cut = line.find(COLUMN_SEPARATOR); cut != std::string::npos) {
      row.key = field(line.substr(0, cut), KEY_COLOR, true);
      row.meaning = field(line.substr(line.find_first_not_of(' ', cut)), MEANING_COLOR, false);
    } else if (!line.empty()) {
      row.meaning = field(line, NOTE_COLOR, false);
    }
    for (const auto& f : {row.key, row.meaning}) {
      if (f) _fields.push_back(f);
    }
    _rows.push_back(std::move(row));
  }
  _hint = field(CLOSE_HINT, NOTE_COLOR, false);
  _fields.push_back(_hint);
  for (const auto& f : _fields) addChild(f);
}

void KeyHelpPanel::layout(double w, double h) {
  // Written as negations so that NaN is turned away along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return;
  // On 1280 × 720 the shorter side gives 720 / 30 = 24.
  const double preferred = std::clamp(std::min(w, h) * SIDE_SHARE, MIN_SIZE, MAX_SIZE);
  place(preferred, w, h);
  // Text widths grow with the size: one correction brings the card inside the screen.
  const double k = std::min(SCREEN_SHARE * w / _cardBox.width, SCREEN_SHARE * h / _cardBox.height);
  // Rounded down so that the correction errs towards the smaller card: 24 with k = 0.8 gives 19.2,
  // hence 19.
  if (k < 1) place(std::max(MIN_SIZE, std::floor(preferred * k)), w, h);
}

void KeyHelpPanel::place(double size, double w, double h) {
  _size = size;
  for (const auto& f : _fields) f->setSize(size);
  // The title is among _fields too, so its own size must be set after the loop.
  _title->setSize(std::round(size * TITLE_SCALE));

  double keys = 0;
  double meanings = 0;
  // Title, hint and notes ignore the columns; the widest of them can still widen the card.
  double spanning = std::max(_title->textWidth(), _hint->textWidth());
  for (const Row& r : _rows) {
    if (r.key) {
      keys = std::max(keys, r.key->textWidth());
      meanings = std::max(meanings, r.meaning->textWidth());
    } else if (r.meaning) {
      spanning = std::max(spanning, r.meaning->textWidth());
    }
  }
  const double pitch = std::round(size * LINE_PITCH);
  const double pad = std::round(size * PADDING);
  const double gap = std::round(size * COLUMN_GAP);
  const double contentWidth = std::max(keys + gap + meanings, spanning);
  const double titleHeight = std::round(_title->size() * LINE_PITCH);
  // Title, rows, half a line of space, then the hint. At size 24 with 10 rows: 52 + 350 + 17.5 +
  // 35 = 454.5.
  const double contentHeight =
      titleHeight + pitch * static_cast<double>(_rows.size()) + pitch / 2 + pitch;
  _cardBox = {std::round((w - contentWidth) / 2 - pad), std::round((h - contentHeight) / 2 - pad),
              std::round(contentWidth + 2 * pad), std::round(contentHeight + 2 * pad)};

  Graphics& g = _card->graphics();
  // place may run twice in one layout, and the first outline must not remain.
  g.clear();
  g.lineStyle(std::max(1.0, size / 12), CARD_EDGE, CARD_EDGE_ALPHA);
  g.beginFill(CARD_COLOR, CARD_ALPHA);
  roundedRect(g, _cardBox.x, _cardBox.y, _cardBox.width, _cardBox.height, size * CORNER);
  g.endFill();

  // A field's origin is on its first baseline, about one size below the line's top.
  const double left = _cardBox.x + pad;
  double top = _cardBox.y + pad;
  _title->setPosition(left, top + _title->size());
  top += titleHeight;
  for (const Row& r : _rows) {
    if (r.key) {
      r.key->setPosition(left, top + size);
      r.meaning->setPosition(left + keys + gap, top + size);
    } else if (r.meaning) {
      r.meaning->setPosition(left, top + size);
    }
    // Gaps have no fields but still take a full line, matching the row count in contentHeight.
    top += pitch;
  }
  _hint->setPosition(left, top + pitch / 2 + size);
}

}  // namespace vexelon
