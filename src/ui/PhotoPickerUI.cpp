/*
 * Draws a scrolling grid of pictures under a title bar and turns presses and keys into one chosen
 * path or a cancel. layout derives the geometry from the stage size, and setScroll then finds the
 * rows in view, names their cells and asks the loader for their thumbnails. Finished thumbnails
 * are collected once per frame, after any drag has moved the grid. A press is followed across
 * onPress, the frames, onRelease and onClick through the same few fields, so those have to run in
 * that order. Nothing has a size until the first layout, and a resize needs another.
 */
#include "ui/PhotoPickerUI.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayRenderer.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "ui/Console.h"
#include "ui/ThumbnailLoader.h"

namespace vexelon {

namespace {

// The artwork's own measures, in its units (see PhotoPicker.svg).
constexpr double DESIGN_WIDTH = 1280;
constexpr double DESIGN_HEIGHT = 800;
constexpr double BAR_HEIGHT = 112;
constexpr double DESIGN_CELL = 224;
// From one cell's edge to the same edge of the next, so the gap is 244 - 224 = 20 units.
constexpr double CELL_PITCH = 244;
// Taken off on both sides, which leaves a box of 224 - 2 * 10 = 204 units for the picture.
constexpr double THUMB_INSET = 10;
// Between the end of the title and the close button.
constexpr double TITLE_GAP = 20;
constexpr const char* ELLIPSIS = "\u2026";
// The name strip along a cell's foot, in the artwork's units: the text's size, the strip's
// height and the text's distance from the strip's ends.
constexpr double NAME_SIZE = 15;
constexpr double NAME_STRIP = 26;
constexpr double NAME_PAD = 8;
// In stage pixels, not artwork units: at a scale of 0.4 the name would be 6 pixels high and is
// held at 8.
constexpr double NAME_MIN_PIXELS = 8;
constexpr double NAME_STRIP_ALPHA = 0.7;
constexpr uint32_t NAME_COLOR = 0xFFFFFF;

MovieClip& childOrStandIn(MovieClip& art, std::string_view name, int frames) {
  if (auto* c = art.getChild<MovieClip>(name)) return *c;
  Console::log("PhotoPickerUI :: missing " + std::string(name));
  auto standIn = std::make_shared<MovieClip>(frames);
  standIn->setName(std::string(name));
  art.addChild(standIn);
  return *standIn;
}

// Without its own backdrop the picker still needs one that takes the presses.
std::shared_ptr<DisplayObject> standInBackdrop() {
  // Filled rather than left empty because layout stretches the backdrop by its bounds, and skips
  // one whose bounds are empty.
  auto bg = std::make_shared<MovieClip>(1);
  auto s = std::make_shared<Shape>();
  Graphics& g = s->graphics();
  g.beginFill(0x000000, 0.92);
  g.moveTo(0, 0);
  g.lineTo(DESIGN_WIDTH, 0);
  g.lineTo(DESIGN_WIDTH, DESIGN_HEIGHT);
  g.lineTo(0, DESIGN_HEIGHT);
  g.endFill();
  bg->addChild(s);
  return bg;
}

// Where each UTF-8 character starts, and the end.
std::vector<size_t> characterStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes have the top bits 10 and start nothing. "aé" is the bytes 61 C3 A9, so
    // the result is 0, 1 and the end, 3.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(s.size());
  return starts;
}

// The text with only `keep` of its characters, the missing middle shown as an ellipsis.
std::string middleShortened(const std::string& s, const std::vector<size_t>& starts, size_t keep) {
  // The last entry of starts is the end of the text, not a character. Cutting at these offsets
  // keeps multi-byte characters whole.
  const size_t count = starts.size() - 1;
  if (keep >= count) return s;
  // An odd count gives the extra character to the head: keeping 5 of "abcdefgh" makes head 3 and
  // tail 2, "abc…gh". Keeping 0 leaves the ellipsis alone.
  const size_t head = (keep + 1) / 2;
  const size_t tail = keep - head;
  return s.substr(0, starts[head]) + ELLIPSIS + s.substr(starts[count - tail]);
}

// A file or folder name may hold line breaks, which would break a one-line field. Each becomes one
// space.
std::string oneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return s;
}

// The text set in the field, shortened in the middle until it fits `room` pixels.
void setFitted(TextField& field, const std::string& text, double room) {
  // The field itself does the measuring, so its font size has to be set before this call.
  field.setText(text);
  if (field.textWidth() <= room) return;
  const std::vector<size_t> starts = characterStarts(text);
  size_t lo = 0;
  size_t hi = starts.size() - 1;  // hi characters do not fit
  // Binary search: lo is the largest count known to fit, or 0, and hi one that does not. With 20
  // characters of which 12 fit, mid goes 10, 15, 12, 13 and the loop ends with lo = 12, hi = 13.
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    field.setText(middleShortened(text, starts, mid));
    if (field.textWidth() <= room) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // Set once more because the last count tried may have been one that did not fit. If no count
  // fits, lo is still 0 and the ellipsis alone is shown.
  field.setText(middleShortened(text, starts, lo));
}

// The part after the last slash, or the whole path when it has none.
std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return oneLine(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

PhotoPickerUI::PhotoPickerUI(std::shared_ptr<MovieClip> art, std::vector<std::string> paths,
                             std::string folder)
    : _art(std::move(art)),
      _paths(std::move(paths)),
      _folder(oneLine(std::move(folder))),
      _grid(std::make_shared<DisplayObjectContainer>()) {
  assert(_art != nullptr);
  setName("PhotoPickerUI");

  // The backdrop goes under the grid, the rest of the artwork over it.
  if (DisplayObject* bg = _art->getChildByName("bg")) {
    // The returned pointer keeps the backdrop alive once it has left the artwork. Being out of it,
    // the backdrop is also not found by the search for full-width bars below.
    _bg = _art->removeChild(*bg);
  } else {
    Console::log("PhotoPickerUI :: missing bg");
    _bg = standInBackdrop();
  }
  _bg->setMouseEnabled(true);
  _close = &childOrStandIn(*_art, "b_close", 2);
  // Makes the button itself the target of a press on any of its parts, which is what onPress and
  // onClick compare with.
  _close->setMouseChildren(false);
  _close->gotoAndStop(1);
  // Measured from the origin of the button, before any layout moves it, so that layout can keep
  // this distance at every width.
  _closeRight = DESIGN_WIDTH - _close->x();
  _cellArt = &childOrStandIn(*_art, "cell", 2);
  _cellArt->setVisible(false);
  _title = _art->getChild<TextField>("tf");
  if (_title == nullptr) {
    Console::log("PhotoPickerUI :: missing tf");
    auto tf = std::make_shared<TextField>();
    tf->setName("tf");
    _art->addChild(tf);
    _title = tf.get();
  }
  for (const auto& child : _art->children()) {
    if (!child->name().empty() || child->asContainer() != nullptr) continue;
    const Bounds b = child->getBounds(_art.get());
    // Half a unit of tolerance on each side. Named children and containers were passed over above,
    // so the title, the button and the cell template are not stretched.
    if (b.x <= 0.5 && b.right() >= DESIGN_WIDTH - 0.5) _stretched.push_back(child.get());
  }
  addChild(_bg);
  addChild(_grid);
  addChild(_art);

  _cells.resize(_paths.size());
  for (size_t i = 0; i < _cells.size(); ++i) {
    Cell& c = _cells[i];
    // One frame per look: idle, pressed, broken, broken and pressed. Each face lives on a single
    // frame, so refreshFrame changes the look by changing the frame. The bitmaps stay empty until
    // renderCellArt fills them.
    c.clip = std::make_shared<MovieClip>(4);
    c.idle = std::make_shared<Bitmap>(nullptr, false);
    c.pressed = std::make_shared<Bitmap>(nullptr, false);
    c.brokenIdle = std::make_shared<Bitmap>(nullptr, false);
    c.brokenPressed = std::make_shared<Bitmap>(nullptr, false);
    c.clip->addTimelineChild(c.idle, 1, 1);
    c.clip->addTimelineChild(c.pressed, 2, 2);
    c.clip->addTimelineChild(c.brokenIdle, 3, 3);
    c.clip->addTimelineChild(c.brokenPressed, 4, 4);
    c.clip->setMouseChildren(false);
    c.clip->setVisible(false);
    _grid->addChild(c.clip);
    // With mouse children off, a press anywhere in a cell has the clip as its target, and this map
    // leads from it back to the index.
    _cellIndex.emplace(c.clip.get(), i);
  }

  addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onPress(e); });
  // Keeps the release from whatever lies under the picker. The press itself is ended by the
  // listeners on the stage, see onAddedToStage.
  addEventListener(Event::MOUSE_UP, [](Event& e) { e.stopPropagation(); });
  addEventListener(Event::CLICK, [this](Event& e) { onClick(e); });
  addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) {
    if (e.target() == this) onAddedToStage();
  });
  addEventListener(Event::REMOVED_FROM_STAGE, [this](Event& e) {
    if (e.target() == this) onRemovedFromStage();
  });

  showTitle();
  // Made from the same list as the cells, so a thumbnail's index is also its cell's index. With no
  // paths there is no loader, and the methods that use it return early.
  if (!_paths.empty()) _loader = std::make_unique<ThumbnailLoader>(_paths);
}

PhotoPickerUI::~PhotoPickerUI() {
  // The worker goes first, before the other members are torn down.
  _loader.reset();
  // The stage listeners capture this, so they must not outlive the picker while it is still on the
  // stage they follow.
  if (_onStage.stage() != nullptr && stage() == _onStage.stage()) _onStage.release();
}

void PhotoPickerUI::onAddedToStage() {
  // Drops listeners left from an earlier stage, so that a second arrival does not leave two sets
  // running.
  onRemovedFromStage();
  _onStage.follow(stage());
  _onStage.add(Event::ENTER_FRAME, [this](Event&) { onEnterFrame(); });
  // A release anywhere ends a press, even one that lands outside the picker.
  _onStage.add(
      Event::MOUSE_UP, [this](Event&) { onRelease(); }, true);
  // The picker stops a release on its way up, so the stage listens both ways. onRelease clears
  // _pressing, and a second call for the same release returns at once.
  _onStage.add(
      Event::MOUSE_UP, [this](Event&) { onRelease(); }, false);
}

void PhotoPickerUI::onRemovedFromStage() {
  _onStage.release();
  // The release of a press under way can no longer be heard, so the press is forgotten here.
  _pressing = false;
}

size_t PhotoPickerUI::thumbnailsShown() const {
  return static_cast<size_t>(std::count_if(_cells.begin(), _cells.end(),
                                           [](const Cell& c) { return c.thumb != nullptr; }));
}

DisplayObject& PhotoPickerUI::cell(size_t index) {
  // An index out of range is the caller's error here, whereas thumbnail, broken and nameField
  // answer it with null or false.
  assert(index < _cells.size());
  return *_cells[index].clip;
}

const Bitmap* PhotoPickerUI::thumbnail(size_t index) const {
  return index < _cells.size() ? _cells[index].thumb.get() : nullptr;
}

bool PhotoPickerUI::broken(size_t index) const {
  return index < _cells.size() && _cells[index].failed;
}

const TextField* PhotoPickerUI::nameField(size_t index) const {
  return index < _cells.size() ? _cells[index].name.get() : nullptr;
}

double PhotoPickerUI::maxScroll() const {
  if (_cells.empty()) return 0;
  const int rows = static_cast<int>((_cells.size() + static_cast<size_t>(_columns) - 1) /
                                    static_cast<size_t>(_columns));
  // The same margin under the last row as over the first.
  const double bottom = _top + rows * _pitch - (_pitch - _cellSide) + (_top - _viewTop);
  // With _top 150, _viewTop 112, a pitch of 244, a side of 224 and 4 rows, bottom is 150 + 976 -
  // 20 + 38 = 1144. A height of 800 then leaves 344 to scroll. A grid that fits gives 0.
  return std::max(0.0, bottom - _height);
}

void PhotoPickerUI::layout(double width, double height) {
  // Written as negated comparisons so that NaN is turned away too. The previous layout then stays.
  if (!(width > 0) || !(height > 0)) return;
  _width = width;
  _height = height;
  // The tighter side decides: 1600 × 800 gives min(1.25, 1) = 1, and the extra width goes to the
  // bars and to more columns.
  const double s = std::min(width / DESIGN_WIDTH, height / DESIGN_HEIGHT);
  const bool rescaled = s != _scale;
  _scale = s;

  const Bounds bg = _bg->getBounds(_bg.get());
  if (!bg.empty()) {
    _bg->setScaleX(width / bg.width);
    _bg->setScaleY(height / bg.height);
    // Cancels the offset of the backdrop's own bounds, so that its top left corner lands on 0, 0
    // whatever its origin.
    _bg->setPosition(-bg.x * _bg->scaleX(), -bg.y * _bg->scaleY());
  }
  _art->setPosition(0, 0);
  _art->setScale(s);
  // The stage width in artwork units, since the art is scaled by s. At 1600 × 800 it is 1600, the
  // bars are stretched by 1.25 and the button moves 320 units to the right.
  const double artWidth = width / s;
  for (DisplayObject* bar : _stretched) bar->setScaleX(artWidth / DESIGN_WIDTH);
  _close->setX(artWidth - _closeRight);

  // Side, pitch and inset are whole pixels, so cells sit on the pixel grid: at s = 0.5 they are
  // 112, 122 and 5. The pitch is at least one more than the side, which keeps neighbours apart and
  // the divisions by it valid.
  _cellSide = std::max(1, static_cast<int>(std::lround(DESIGN_CELL * s)));
  _pitch = std::max(_cellSide + 1, static_cast<int>(std::lround(CELL_PITCH * s)));
  _inset = static_cast<int>(std::lround(THUMB_INSET * s));
  const double margin = _cellArt->x() * s;
  // Unrounded, so that the artwork's own five columns fit its own width exactly.
  const double room = (width - 2 * margin + (CELL_PITCH - DESIGN_CELL) * s) / (CELL_PITCH * s);
  // The tiny addition keeps a quotient such as 4.9999999999 from losing a column to rounding. A
  // narrow stage still gets one column, since _columns is a divisor elsewhere.
  _columns = std::max(1, static_cast<int>(std::floor(room + 1e-9)));
  // Centres the columns without the gap after the last: 5 columns take 5 * 244 - 20 = 1200, which
  // leaves 40 on each side of 1280.
  _left = std::round((width - (_columns * _pitch - (_pitch - _cellSide))) / 2);
  _top = std::round(_cellArt->y() * s);
  _viewTop = BAR_HEIGHT * s;

  // The faces depend on the scale alone, so a resize that leaves it unchanged does not draw them
  // again.
  if (rescaled) renderCellArt();
  layoutCells();
  showTitle();
  // The rows shown are found again for the new columns.
  for (Cell& c : _cells) c.clip->setVisible(false);
  // An empty range makes updateVisibleRows see a change, so it shows and names the cells in view
  // after all were hidden above.
  _firstRow = _lastRow = 0;
  // The old offset is clamped to the new maxScroll, so this has to follow the geometry above.
  setScroll(_scroll);
  // The focused cell may have moved to another row, so it is brought into view again.
  if (_focus >= 0) moveFocus(_focus);
}

void PhotoPickerUI::renderCellArt() {
  for (int frame = 1; frame <= 4; ++frame) {
    // Artwork without the broken-picture frames shows the placeholder for a broken file.
    _cellArt->gotoAndStop(frame <= _cellArt->totalFrames() ? frame : frame - 2);
    const Bounds b = _cellArt->getBounds(_cellArt);
    std::shared_ptr<BitmapData> picture;
    int ox = 0;
    int oy = 0;
    if (!b.empty()) {
      // Rounded outward so that partly covered edge pixels are kept: x from -1.5 to 225.5 at scale
      // 0.5 gives ox = -1 and w = 113 + 1 = 114.
      ox = static_cast<int>(std::floor(b.x * _scale));
      oy = static_cast<int>(std::floor(b.y * _scale));
      const int w = static_cast<int>(std::ceil(b.right() * _scale)) - ox;
      const int h = static_cast<int>(std::ceil(b.bottom() * _scale)) - oy;
      Result<BitmapData> made = BitmapData::create(std::max(w, 1), std::max(h, 1), true, 0);
      if (made) {
        Matrix m;
        m.scale(_scale, _scale);
        // Moves the artwork's corner to pixel 0, 0 of the bitmap. Placing the face at ox, oy below
        // undoes the shift.
        m.translate(-ox, -oy);
        if (Status s = DisplayRenderer::render(*_cellArt, *made, m); !s) {
          Console::log("PhotoPickerUI :: " + s.error().message);
        }
        picture = std::make_shared<BitmapData>(std::move(made).value());
      }
    }
    // One picture per frame is shared by all cells, however many there are. It is null when the
    // frame is empty or its bitmap could not be made.
    for (Cell& c : _cells) {
      Bitmap* faces[] = {c.idle.get(), c.pressed.get(), c.brokenIdle.get(), c.brokenPressed.get()};
      Bitmap& face = *faces[frame - 1];
      face.setBitmapData(picture);
      face.setPosition(ox, oy);
    }
  }
  _cellArt->gotoAndStop(1);
}

// Called for cells as they come into view, because fitting a name measures the text several times.
// namedFor makes it a no-op until the cell side changes.
void PhotoPickerUI::nameCell(size_t index) {
  Cell& c = _cells[index];
  if (c.namedFor == _cellSide || _scale <= 0) return;
  c.namedFor = _cellSide;
  if (!c.label) {
    c.label = std::make_shared<DisplayObjectContainer>();
    c.label->setMouseEnabled(false);
    c.label->setMouseChildren(false);
    c.name = std::make_shared<TextField>();
    c.name->setColor(NAME_COLOR);
    c.name->setBold(false);
    c.name->setAlign(TextAlign::Left);
    c.clip->addChild(c.label);
  }
  // Strip and name are laid out anew for the new size. The field survives the removal because the
  // cell holds it too.
  c.label->removeChildren();
  const double inset = std::round(THUMB_INSET * _scale);
  const double stripHeight = std::round(NAME_STRIP * _scale);
  const double stripWidth = _cellSide - 2 * inset;
  auto strip = std::make_shared<Shape>();
  Graphics& g = strip->graphics();
  g.beginFill(0x000000, NAME_STRIP_ALPHA);
  g.moveTo(0, 0);
  g.lineTo(stripWidth, 0);
  g.lineTo(stripWidth, stripHeight);
  g.lineTo(0, stripHeight);
  g.endFill();
  c.label->addChild(strip);
  c.label->addChild(c.name);
  // At scale 1 the strip is 204 wide and 26 high and starts at 10, 224 - 10 - 26 = 188, along the
  // foot of the thumbnail's box.
  c.label->setPosition(inset, _cellSide - inset - stripHeight);
  c.name->setSize(std::max(NAME_MIN_PIXELS, std::round(NAME_SIZE * _scale)));
  const double room = stripWidth - 2 * NAME_PAD * _scale;
  setFitted(*c.name, fileName(_paths[index]), std::max(1.0, room));
  // The field's origin is on its baseline; the line is centred on the strip.
  c.name->setPosition(std::round((stripWidth - c.name->textWidth()) / 2),
                      std::round((stripHeight - c.name->textHeight()) / 2 + c.name->size()));
}

void PhotoPickerUI::layoutCells() {
  for (size_t i = 0; i < _cells.size(); ++i) {
    const int col = static_cast<int>(i % static_cast<size_t>(_columns));
    const int row = static_cast<int>(i / static_cast<size_t>(_columns));
    Cell& c = _cells[i];
    c.clip->setPosition(_left + col * _pitch, _top + row * _pitch);
    // Also fits a thumbnail made for an earlier size to the new box, so it can stay on show until
    // its replacement comes.
    if (c.thumb) placeThumbnail(c);
  }
}

// Needs a thumbnail with a picture that is not empty, as it divides by both sides; takeThumbnails
// lets no empty one through.
void PhotoPickerUI::placeThumbnail(Cell& c) const {
  const std::shared_ptr<BitmapData>& picture = c.thumb->bitmapData();
  const int box = std::max(1, _cellSide - 2 * _inset);
  // The smaller ratio keeps the whole picture inside: 300 × 200 in a box of 204 gives k = 0.68, so
  // 204 × 136, centred at 10, 44.
  const double k = std::min(static_cast<double>(box) / picture->width(),
                            static_cast<double>(box) / picture->height());
  c.thumb->setScale(k);
  c.thumb->setPosition(std::round(_inset + (box - picture->width() * k) / 2),
                       std::round(_inset + (box - picture->height() * k) / 2));
}

void PhotoPickerUI::scrollBy(double dy) {
  // A NaN would pass through the clamp and stay in _scroll, so it is ignored here.
  if (std::isfinite(dy)) setScroll(_scroll + dy);
}

void PhotoPickerUI::setScroll(double scroll) {
  _scroll = std::clamp(scroll, 0.0, maxScroll());
  // The grid moves by whole pixels while _scroll keeps its fraction, so small steps still add up.
  _grid->setY(-std::round(_scroll));
  updateVisibleRows();
}

void PhotoPickerUI::updateVisibleRows() {
  int first = 0;
  int last = 0;
  if (!_cells.empty() && _pitch > 0) {
    const int rows = static_cast<int>((_cells.size() + static_cast<size_t>(_columns) - 1) /
                                      static_cast<size_t>(_columns));
    // Rows reaching into the view, under the translucent bar included.
    const double top = _scroll + _viewTop - _top;
    const double bottom = _scroll + _height - _top;
    first = std::clamp(static_cast<int>(std::floor((top - _cellSide) / _pitch)) + 1, 0, rows);
    last = std::clamp(static_cast<int>(std::ceil(bottom / _pitch)), first, rows);
  }
  const auto setRows = [this](int from, int to, bool shown) {
    const size_t cols = static_cast<size_t>(_columns);
    for (size_t i = static_cast<size_t>(from) * cols;
         i < std::min(_cells.size(), static_cast<size_t>(to) * cols); ++i) {
      _cells[i].clip->setVisible(shown);
      if (shown) nameCell(i);
    }
  };
  // The range is half-open. Old rows are hidden before the new ones are shown, so rows in both end
  // up visible.
  if (first != _firstRow || last != _lastRow) {
    setRows(_firstRow, _lastRow, false);
    setRows(first, last, true);
    _firstRow = first;
    _lastRow = last;
  }
  updateRequests();
}

// Visible rows first, then the page below, then the page above; never more than are kept.
void PhotoPickerUI::updateRequests() {
  if (!_loader) return;
  const int side = std::max(1, _cellSide - 2 * _inset);
  if (_firstRow == _requestedFirst && _lastRow == _requestedLast && side == _requestedSide) return;
  _requestedFirst = _firstRow;
  _requestedLast = _lastRow;
  _requestedSide = side;

  const size_t cols = static_cast<size_t>(_columns);
  // As many rows as are in view, at least one. With rows 4 to 7 shown the order is 4 to 7, then 8
  // to 11 as far as they exist, then 3, 2, 1, 0.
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
      // Counts every cell passed, including those that need nothing. The limit is thus on the
      // window itself, not on the request. The break leaves one row, and the later rows stop at
      // their first cell.
      if (window++ >= MAX_THUMBNAILS) break;
      const Cell& c = _cells[i];
      // A file that failed is not asked for again. A thumbnail of another size is, and stays on
      // show meanwhile.
      if (c.failed || (c.thumb && c.madeFor == side)) continue;
      wanted.push_back(i);
    }
  }
  _loader->request(wanted, side, side);
}

void PhotoPickerUI::onEnterFrame() {
  if (_pressing && _onStage.stage() != nullptr) {
    const double dx = _onStage.stage()->mouseX() - _pressX;
    const double dy = _onStage.stage()->mouseY() - _pressY;
    // Once set, the flag lasts until the next press, so moving back to the start does not turn a
    // drag into a tap.
    if (!_dragged && std::hypot(dx, dy) > DRAG_SLOP) {
      _dragged = true;
      refreshFrame(_pressedCell);
    }
    // Reckoned from the scroll at the press, not from the last frame, so no error builds up: from
    // 100, a pointer 50 pixels higher gives 150.
    if (_dragged) setScroll(_pressScroll - dy);
  }
  takeThumbnails();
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
    // The side it was made for, not the present one, so a late result from before a resize still
    // counts as out of date.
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
  // The middle of the rows in view: 3 to 5 have _firstRow 3 and _lastRow 6, which gives 4.
  const double middle = (_firstRow + _lastRow - 1) / 2.0;
  // NOLINTNEXTLINE(bugprone-integer-division): the row of item i, a whole number on purpose.
  const auto distance = [&](size_t i) { return std::abs(static_cast<double>(i / cols) - middle); };
  std::sort(kept.begin(), kept.end(),
            [&](size_t a, size_t b) { return distance(a) > distance(b); });
  // Farthest first, so with 153 kept the first three go. The early return above keeps the unsigned
  // subtraction from wrapping.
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

void PhotoPickerUI::onPress(Event& e) {
  e.stopPropagation();
  const int previous = _pressedCell;
  _pressing = true;
  _dragged = false;
  _pressX = e.stageX();
  _pressY = e.stageY();
  _pressScroll = _scroll;
  _pressedCell = cellIndexOf(e.target());
  _closePressed = e.target() == _close;
  if (_closePressed) _close->gotoAndStop(2);
  // The cell of the last press is still remembered, so both it and the new one are brought up to
  // date.
  refreshFrame(previous);
  refreshFrame(_pressedCell);
}

void PhotoPickerUI::onRelease() {
  if (!_pressing) return;
  _pressing = false;
  // Checked again because the pointer may have moved since the last frame. A quick flick of 6 by 6
  // pixels is about 8.5, over the limit of 8, and so still a drag.
  if (_onStage.stage() != nullptr) {
    const double dx = _onStage.stage()->mouseX() - _pressX;
    const double dy = _onStage.stage()->mouseY() - _pressY;
    if (std::hypot(dx, dy) > DRAG_SLOP) _dragged = true;
    if (_dragged) setScroll(_pressScroll - dy);
  }
  const int released = _pressedCell;
  _pressedCell = -1;
  refreshFrame(released);
  _pressedCell = released;  // until the click that may follow
  _close->gotoAndStop(1);
}

void PhotoPickerUI::onClick(Event& e) {
  e.stopPropagation();
  // The release has to come first: while _pressing is set, a click is ignored.
  if (_dragged || _pressing) return;
  if (e.target() == _close && _closePressed) {
    cancel();
    return;
  }
  const int index = cellIndexOf(e.target());
  // Press and click have to name the same cell. Off any cell the index is -1, which the first test
  // keeps from matching a press that also hit none.
  if (index >= 0 && index == _pressedCell) pick(static_cast<size_t>(index));
}

void PhotoPickerUI::refreshFrame(int index) {
  if (index < 0 || static_cast<size_t>(index) >= _cells.size()) return;
  const bool pressed = _pressing && !_dragged && index == _pressedCell;
  const Cell& c = _cells[static_cast<size_t>(index)];
  // Focus looks like a press. The broken looks lie two frames on, so a focused cell whose file
  // failed shows 2 + 2 = 4.
  c.clip->gotoAndStop((pressed || index == _focus ? 2 : 1) + (c.failed ? 2 : 0));
}

int PhotoPickerUI::cellIndexOf(const DisplayObject* target) const {
  const auto it = _cellIndex.find(target);
  return it == _cellIndex.end() ? -1 : static_cast<int>(it->second);
}

bool PhotoPickerUI::onKey(const std::string& keyName) {
  // Comes before the test for cells so that an empty picker can be closed by key.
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
  // Whole rows below the bar: at scale 1 and height 800, (800 - 112) / 244 gives 2, so with 5
  // columns a page is 10 cells.
  const int visibleRows =
      std::max(1, static_cast<int>(std::floor((_height - _viewTop) / std::max(_pitch, 1))));
  int target = 0;
  if (_focus < 0) {
    // The first key shows where the focus is: on the first cell in view.
    const int firstShown =
        static_cast<int>(std::ceil((_scroll + _viewTop - _top) / std::max(_pitch, 1)));
    // The first row that starts at or below the bar. It may lie past the last cell, hence the
    // clamp.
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
    // Stays put when no cell is directly below: with 12 cells in 5 columns, Down from 8 would be
    // 13, past 11.
    target = _focus + cols <= last ? _focus + cols : _focus;
  } else if (keyName == "Left") {
    target = std::max(0, _focus - 1);
  } else if (keyName == "Right") {
    target = std::min(last, _focus + 1);
  } else if (keyName == "PageUp") {
    // Stops in the top row of the same column: from 7 with 5 columns and a page of 10, max(2, -3)
    // is 2.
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

// Needs at least one cell, since the clamp's upper bound would otherwise be -1. onKey returns
// early without cells, and layout calls it only with a focus set.
void PhotoPickerUI::moveFocus(int index) {
  const int previous = _focus;
  _focus = std::clamp(index, 0, static_cast<int>(_cells.size()) - 1);
  refreshFrame(previous);
  refreshFrame(_focus);
  // Into view, with the margin the grid keeps above its first row.
  const int row = _focus / _columns;
  const double cellTop = _top + row * _pitch;
  const double margin = _top - _viewTop;
  if (cellTop - _scroll < _viewTop + margin) {
    setScroll(cellTop - _viewTop - margin);
  } else if (cellTop + _cellSide - _scroll > _height - margin) {
    // Row 3 with _top 150, _viewTop 112 and a pitch of 244 starts at 882. At height 800 that
    // scrolls to 882 + 224 + 38 - 800 = 344.
    setScroll(cellTop + _cellSide + margin - _height);
  }
}

void PhotoPickerUI::showTitle() {
  if (!_paths.empty()) {
    _title->setText(TITLE);
    return;
  }
  const std::string head = EMPTY_TITLE;
  _title->setText(head + _folder);
  // The constructor calls this before any layout, when the button has no final place. The full
  // text stands until layout calls again.
  if (_scale <= 0) return;
  // In the artwork's units, from the title's start to the close button.
  const double room = _close->x() - TITLE_GAP - _title->x();
  if (_title->textWidth() <= room) return;
  // The same search as in setFitted, but just the folder is shortened and the words before it stay
  // whole.
  const std::vector<size_t> starts = characterStarts(_folder);
  size_t lo = 0;
  size_t hi = starts.size() - 1;  // hi characters do not fit
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    _title->setText(head + middleShortened(_folder, starts, mid));
    if (_title->textWidth() <= room) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  _title->setText(head + middleShortened(_folder, starts, lo));
}

void PhotoPickerUI::pick(size_t index) {
  // The owner may take the picker down from inside the call: nothing of it is used after.
  const auto callback = onPick;
  const std::string path = _paths[index];
  if (callback) callback(path);
}

void PhotoPickerUI::cancel() {
  // Copied because the owner may destroy the picker during the call, and onCancel with it.
  const auto callback = onCancel;
  if (callback) callback();
}

}  // namespace vexelon
