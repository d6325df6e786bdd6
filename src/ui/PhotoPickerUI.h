#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/EventListeners.h"
#include "platform/display/StageListeners.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

class Bitmap;
class MovieClip;
class Stage;
class TextField;
class ThumbnailLoader;

// The app's own photo picker, for a desktop without a file chooser: a full-screen, scrollable
// grid of thumbnails under a title bar. The artwork is drawn for 1280 × 800: the backdrop is
// stretched over the stage, the bar and the grid are scaled to fit, and the grid takes as many
// columns as the width holds. Nothing under the picker sees a press.
//
// Scrolling is by the wheel (scrollBy), by dragging, and by the keys. A press that moves more
// than DRAG_SLOP pixels is a drag and picks nothing; a press and release on one cell picks it.
//
// Thumbnails are made on one worker thread, the visible cells first and then the next page,
// and shown on the app thread from the frames; at most MAX_THUMBNAILS are kept, the ones
// farthest from the view dropped first and made again when scrolled back to. Until its
// thumbnail comes a cell shows the artwork's placeholder (frames 1 and 2 of "cell"); a file
// that cannot be read shows the broken-picture mark (frames 3 and 4). Every cell carries its
// file's name on a strip along its foot, shortened in the middle when it is too long.
class PhotoPickerUI : public DisplayObjectContainer {
 public:
  static constexpr const char* TITLE = "CHOOSE A PHOTO";
  static constexpr const char* EMPTY_TITLE = "NO PHOTOS IN ";
  static constexpr size_t MAX_THUMBNAILS = 150;
  // Stage pixels a press may move and still be a tap.
  static constexpr double DRAG_SLOP = 8;

  // art: the "PhotoPicker" asset; paths: the pictures, newest first; folder: shown when empty.
  PhotoPickerUI(std::shared_ptr<MovieClip> art, std::vector<std::string> paths, std::string folder);
  // Stops and joins the thumbnail worker.
  ~PhotoPickerUI() override;

  // Fills width × height (the stage); called once after adding to the stage and on every resize.
  void layout(double width, double height);
  // Scrolls the grid by dy stage pixels (positive: further down the list), clamped to the ends.
  void scrollBy(double dy);
  // "Up", "Down", "Left", "Right", "PageUp", "PageDown", "Home", "End" move the keyboard focus
  // (the focused cell shows frame 2 and is scrolled into view); "Return" and "Space" pick the
  // focused cell; "Escape" cancels. True when the key was used.
  bool onKey(const std::string& keyName);

  // A cell was tapped or chosen. The picker may be taken down from inside the call.
  std::function<void(const std::string& path)> onPick;
  // b_close or Escape.
  std::function<void()> onCancel;

  size_t cellCount() const { return _cells.size(); }
  size_t thumbnailsShown() const;
  DisplayObject& cell(size_t index);
  // The thumbnail shown in a cell, or nullptr.
  const Bitmap* thumbnail(size_t index) const;
  // Whether the cell's file could not be read.
  bool broken(size_t index) const;
  // The name on the cell, as shown; set once the cell has been in view.
  const TextField* nameField(size_t index) const;

  int columns() const { return _columns; }
  // Stage pixels scrolled from the top, 0 … maxScroll().
  double scroll() const { return _scroll; }
  double maxScroll() const;
  // The focused cell, or −1.
  int focus() const { return _focus; }
  MovieClip& art() const { return *_art; }
  const TextField& title() const { return *_title; }

 private:
  struct Cell {
    std::shared_ptr<MovieClip> clip;
    std::shared_ptr<Bitmap> idle;
    std::shared_ptr<Bitmap> pressed;
    std::shared_ptr<Bitmap> brokenIdle;
    std::shared_ptr<Bitmap> brokenPressed;
    std::shared_ptr<Bitmap> thumb;
    // Over the thumbnail: the strip and the file's name.
    std::shared_ptr<DisplayObjectContainer> label;
    std::shared_ptr<TextField> name;
    int madeFor = 0;   // the box side the thumbnail was made for
    int namedFor = 0;  // the cell side the name was laid out for
    bool failed = false;
  };

  void onAddedToStage();
  void onRemovedFromStage();
  void onEnterFrame();
  void onPress(Event& e);
  void onRelease();
  void onClick(Event& e);
  void renderCellArt();
  void layoutCells();
  void placeThumbnail(Cell& c) const;
  void nameCell(size_t index);
  void setScroll(double scroll);
  void updateVisibleRows();
  void updateRequests();
  void takeThumbnails();
  void dropFarthest();
  void refreshFrame(int index);
  void moveFocus(int index);
  void showTitle();
  int cellIndexOf(const DisplayObject* target) const;
  void pick(size_t index);
  void cancel();

  std::shared_ptr<MovieClip> _art;
  std::vector<std::string> _paths;
  std::string _folder;
  std::shared_ptr<DisplayObject> _bg;
  std::shared_ptr<DisplayObjectContainer> _grid;
  MovieClip* _cellArt = nullptr;  // the template, hidden in the artwork
  MovieClip* _close = nullptr;
  TextField* _title = nullptr;
  double _closeRight = 0;  // the close button's distance from the artwork's right edge
  std::vector<DisplayObject*> _stretched;  // full-width bars
  std::vector<Cell> _cells;
  std::unordered_map<const DisplayObject*, size_t> _cellIndex;
  std::unique_ptr<ThumbnailLoader> _loader;

  // Layout, in stage pixels.
  double _width = 0;
  double _height = 0;
  double _scale = 0;
  int _columns = 1;
  int _cellSide = 0;
  int _pitch = 0;
  int _inset = 0;
  double _left = 0;
  double _top = 0;      // of the first row, unscrolled
  double _viewTop = 0;  // the bottom of the title bar
  double _scroll = 0;
  int _firstRow = 0;  // the rows shown, firstRow … lastRow − 1
  int _lastRow = 0;
  int _requestedFirst = -1;
  int _requestedLast = -1;
  int _requestedSide = 0;

  // The press under way.
  bool _pressing = false;
  bool _dragged = false;
  double _pressX = 0;
  double _pressY = 0;
  double _pressScroll = 0;
  int _pressedCell = -1;
  bool _closePressed = false;
  int _focus = -1;

  StageListeners _onStage;
};

}  // namespace vexelon
