/*
 * Shortens text by whole UTF-8 characters and finds by bisection, measuring in the field itself,
 * how many can stay.
 */
#include "ui/FittedText.h"

#include "platform/display/TextField.h"

namespace vexelon {

namespace {

constexpr const char* ELLIPSIS = "\u2026";

}  // namespace

std::vector<size_t> characterStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so they start none.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(s.size());
  return starts;
}

std::string middleShortened(const std::string& s, const std::vector<size_t>& starts, size_t keep) {
  const size_t count = starts.size() - 1;
  if (keep >= count) return s;
  // An odd count favours the beginning: keeping 5 leaves 3 in front and 2 behind.
  const size_t head = (keep + 1) / 2;
  const size_t tail = keep - head;
  return s.substr(0, starts[head]) + ELLIPSIS + s.substr(starts[count - tail]);
}

std::string oneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return s;
}

void setFitted(TextField& field, const std::string& text, double room) {
  field.setText(text);
  if (field.textWidth() <= room) return;
  const std::vector<size_t> starts = characterStarts(text);
  // lo is the best count so far; if nothing fits it stays 0 and the ellipsis alone is set, even
  // when that is too wide.
  size_t lo = 0;
  size_t hi = starts.size() - 1;  // hi characters do not fit
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    field.setText(middleShortened(text, starts, mid));
    if (field.textWidth() <= room) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  field.setText(middleShortened(text, starts, lo));
}

}  // namespace vexelon
