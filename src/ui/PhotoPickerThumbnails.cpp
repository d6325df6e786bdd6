// The picker's thumbnails: which ones the worker makes, in what order, and which are let go.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "ui/PhotoPickerUI.h"
#include "ui/ThumbnailLoader.h"

namespace vexelon {

// Visible rows first, then the page below, then the page above; never more than are kept.
void PhotoPickerUI::updateRequests() {
  if (!_loader) return;
  const int side = std::max(1, _cellSide - 2 * _inset);
  if (_firstRow == _requestedFirst && _lastRow == _requestedLast && side == _requestedSide) return;
  _requestedFirst = _firstRow;
  _requestedLast = _lastRow;
  _requestedSide = side;

  const size_t cols = static_cast<size_t>(_columns);
  const int page = std::max(1, _lastRow - _firstRow);
  const int rows = static_cast<int>((_cells.size() + cols - 1) / cols);
  std::vector<int> order;
  for (int r = _firstRow; r < _lastRow; ++r) order.push_back(r);
  for (int r = _lastRow; r < std::min(rows, _lastRow + page); ++r) order.push_back(r);
  for (int r = _firstRow - 1; r >= std::max(0, _firstRow - page); --r) order.push_back(r);

  std::vector<size_t> wanted;
  size_t window = 0;
  for (const int r : order) {
    for (size_t i = static_cast<size_t>(r) * cols;
         i < std::min(_cells.size(), static_cast<size_t>(r + 1) * cols); ++i) {
      if (window++ >= MAX_THUMBNAILS) break;
      const Cell& c = _cells[i];
      if (c.failed || (c.thumb && c.madeFor == side)) continue;
      wanted.push_back(i);
    }
  }
  _loader->request(wanted, side, side);
}

void PhotoPickerUI::takeThumbnails() {
  if (!_loader) return;
  std::vector<ThumbnailLoader::Thumbnail> made = _loader->take();
  if (made.empty()) return;
  for (ThumbnailLoader::Thumbnail& t : made) {
    if (t.index >= _cells.size()) continue;
    Cell& c = _cells[t.index];
    if (!t.picture || t.picture->empty()) {
      // A thumbnail that worked before stays, only larger than its cell wants.
      if (!c.thumb) {
        c.failed = true;
        refreshFrame(static_cast<int>(t.index));
      }
      continue;
    }
    auto picture = std::make_shared<BitmapData>(std::move(*t.picture));
    if (c.thumb) {
      c.thumb->setBitmapData(std::move(picture));
    } else {
      c.thumb = std::make_shared<Bitmap>(std::move(picture), true);
      // Under the name.
      c.clip->addChildAt(c.thumb,
                         c.label ? c.clip->getChildIndex(*c.label) : c.clip->numChildren());
    }
    c.madeFor = t.maxWidth;
    placeThumbnail(c);
  }
  dropFarthest();
}

void PhotoPickerUI::dropFarthest() {
  std::vector<size_t> kept;
  for (size_t i = 0; i < _cells.size(); ++i) {
    if (_cells[i].thumb) kept.push_back(i);
  }
  if (kept.size() <= MAX_THUMBNAILS) return;
  const size_t cols = static_cast<size_t>(_columns);
  const double middle = (_firstRow + _lastRow - 1) / 2.0;
  // NOLINTNEXTLINE(bugprone-integer-division): the row of item i, a whole number on purpose.
  const auto distance = [&](size_t i) { return std::abs(static_cast<double>(i / cols) - middle); };
  std::sort(kept.begin(), kept.end(),
            [&](size_t a, size_t b) { return distance(a) > distance(b); });
  for (size_t k = 0; k < kept.size() - MAX_THUMBNAILS; ++k) {
    Cell& c = _cells[kept[k]];
    c.clip->removeChild(*c.thumb);
    c.thumb.reset();
    c.madeFor = 0;
  }
  // Dropped cells in the wanted window are asked for again.
  _requestedFirst = -1;
  updateRequests();
}

}  // namespace vexelon
