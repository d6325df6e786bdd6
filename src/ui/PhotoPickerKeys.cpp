// The picker's keyboard: the focus moved over the grid, and the keys that pick or cancel.
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/PhotoPickerUI.h"

namespace vexelon {

// Returns whether the key was used. Escape comes before the empty check, so it cancels even a
// picker without cells.
bool PhotoPickerUI::onKey(const std::string& keyName) {
  if (keyName == "Escape") {
    cancel();
    return true;
  }
  if (_cells.empty()) return false;
  if (keyName == "Return" || keyName == "Space") {
    if (_focus < 0) return false;
    pick(static_cast<size_t>(_focus));
    return true;
  }
  const int last = static_cast<int>(_cells.size()) - 1;
  const int cols = _columns;
  // At least one row, so the page keys still move when the view is shorter than a row.
  const int visibleRows =
      std::max(1, static_cast<int>(std::floor((_height - _viewTop) / std::max(_pitch, 1))));
  int target = 0;
  if (_focus < 0) {
    // The first key shows where the focus is: on the first cell in view.
    const int firstShown =
        static_cast<int>(std::ceil((_scroll + _viewTop - _top) / std::max(_pitch, 1)));
    // Partly hidden rows are passed over: 250 pixels into the grid with a pitch of 100, ceil(2.5)
    // = 3, which in 4 columns is cell 12.
    target = std::clamp(firstShown * cols, 0, last);
    if (keyName == "Home")
      target = 0;
    else if (keyName == "End")
      target = last;
    else if (keyName != "Up" && keyName != "Down" && keyName != "Left" && keyName != "Right" &&
             keyName != "PageUp" && keyName != "PageDown") {
      return false;
    }
  } else if (keyName == "Up") {
    target = _focus - cols >= 0 ? _focus - cols : _focus;
  } else if (keyName == "Down") {
    target = _focus + cols <= last ? _focus + cols : _focus;
  } else if (keyName == "Left") {
    target = std::max(0, _focus - 1);
  } else if (keyName == "Right") {
    target = std::min(last, _focus + 1);
  } else if (keyName == "PageUp") {
    // Stops at the top of the same column: with 4 columns and 3 visible rows, cell 9 gives max(1,
    // -3) = 1.
    target = std::max(_focus % cols, _focus - visibleRows * cols);
  } else if (keyName == "PageDown") {
    target = _focus + visibleRows * cols;
    if (target > last) target = last;
  } else if (keyName == "Home") {
    target = 0;
  } else if (keyName == "End") {
    target = last;
  } else {
    return false;
  }
  moveFocus(target);
  return true;
}

// Needs at least one cell, which onKey has checked by then; the clamp would otherwise have its
// bounds reversed.
void PhotoPickerUI::moveFocus(int index) {
  const int previous = _focus;
  _focus = std::clamp(index, 0, static_cast<int>(_cells.size()) - 1);
  refreshFrame(previous);
  refreshFrame(_focus);
  // Into view, with the margin the grid keeps above its first row.
  const int row = _focus / _columns;
  const double cellTop = _top + row * _pitch;
  const double margin = _top - _viewTop;
  // Scrolls no further than needed: a cell too high lands just under the top margin, one too low
  // just above the bottom one.
  if (cellTop - _scroll < _viewTop + margin) {
    setScroll(cellTop - _viewTop - margin);
  } else if (cellTop + _cellSide - _scroll > _height - margin) {
    setScroll(cellTop + _cellSide + margin - _height);
  }
}

}  // namespace vexelon
