/*
 * Builds a one-page PDF in memory with libharu from drawing calls given in millimetres from the
 * top-left corner. create() sets up the document and page; lineStyle() and fillColor() just record
 * the wanted state, which Impl::beginPath() sends when the next path starts. Path calls then add
 * to the open path until fill(), stroke() or fillAndStroke() paints and closes it, and save()
 * returns the bytes. The first failure, from libharu or from a bad argument, is kept in
 * Impl::error; later drawing calls then do nothing and save() returns that error.
 */
#include "platform/pdf/PdfDocument.h"

#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace vexelon {

// Width and height have slightly different factors: 72 points give about 1.0039 inches across but
// 1.0006 down.
PageExtent pageSizeInches(int widthPoints, int heightPoints) {
  return {widthPoints * 0.013943018411503832, heightPoints * 0.013897302497951038};
}

// These factors are separate from the inch ones, so the two results are not exact conversions of
// each other: 595 by 842 points give about 209.90 by 297.04 mm.
PageExtent pageSizeMillimetres(int widthPoints, int heightPoints) {
  return {widthPoints * 0.3527751646284102, heightPoints * 0.35277767879414174};
}

namespace {

// The page-side limits of PDF 1.x viewers (libharu enforces them too). Bigger pages are
// declared in larger user units (PDF 1.6 /UserUnit), so viewers still show their true size.
constexpr double MIN_PAGE_SIDE = 3;
constexpr double MAX_PAGE_SIDE = 14400;
// With MAX_PAGE_SIDE this sets the largest side create() accepts, 14400 * 64 = 921600 points.
constexpr double MAX_USER_UNIT = 64;

// Held in page units, as sent to libharu, so wanted and applied states can be compared field by
// field. create() replaces the default width with one scaled to the page's unit.
struct StrokeState {
  double width = POINTS_PER_MILLIMETRE;  // page units; PdfLineStyle's default
  uint32_t color = 0;
  PdfLineCap caps = PdfLineCap::None;
  PdfLineJoin joints = PdfLineJoin::Miter;
  double miterLimit = 10;
  double flatness = 0;
  bool operator==(const StrokeState&) const = default;
};

struct AlphaState {
  double stroke = 1;
  double fill = 1;
  PdfBlendMode blend = PdfBlendMode::Normal;
  bool operator==(const AlphaState&) const = default;
  // Orders the states for the map in Impl; equal opacities and blend mode give the same key.
  auto key() const { return std::make_tuple(stroke, fill, static_cast<int>(blend)); }
};

// The plain case breaks out to the final return, so a value outside the enum also gets the plain
// form. The other toHpdf() overloads work the same way.
HPDF_LineCap toHpdf(PdfLineCap cap) {
  switch (cap) {
    case PdfLineCap::Round:
      return HPDF_ROUND_END;
    case PdfLineCap::Square:
      return HPDF_PROJECTING_SCUARE_END;
    case PdfLineCap::None:
      break;
  }
  return HPDF_BUTT_END;
}

HPDF_LineJoin toHpdf(PdfLineJoin join) {
  switch (join) {
    case PdfLineJoin::Round:
      return HPDF_ROUND_JOIN;
    case PdfLineJoin::Bevel:
      return HPDF_BEVEL_JOIN;
    case PdfLineJoin::Miter:
      break;
  }
  return HPDF_MITER_JOIN;
}

HPDF_BlendMode toHpdf(PdfBlendMode mode) {
  switch (mode) {
    case PdfBlendMode::Multiply:
      return HPDF_BM_MULTIPLY;
    case PdfBlendMode::Screen:
      return HPDF_BM_SCREEN;
    case PdfBlendMode::Normal:
      break;
  }
  return HPDF_BM_NORMAL;
}

HPDF_PageLayout toHpdf(PdfLayout layout) {
  switch (layout) {
    case PdfLayout::OneColumn:
      return HPDF_PAGE_LAYOUT_ONE_COLUMN;
    case PdfLayout::TwoColumnLeft:
      return HPDF_PAGE_LAYOUT_TWO_COLUMN_LEFT;
    case PdfLayout::TwoColumnRight:
      return HPDF_PAGE_LAYOUT_TWO_COLUMN_RIGHT;
    case PdfLayout::SinglePage:
      break;
  }
  return HPDF_PAGE_LAYOUT_SINGLE;
}

HPDF_PageMode toHpdf(PdfPageMode mode) {
  switch (mode) {
    case PdfPageMode::UseOutlines:
      return HPDF_PAGE_MODE_USE_OUTLINE;
    case PdfPageMode::UseThumbs:
      return HPDF_PAGE_MODE_USE_THUMBS;
    case PdfPageMode::FullScreen:
      return HPDF_PAGE_MODE_FULL_SCREEN;
    case PdfPageMode::UseNone:
      break;
  }
  return HPDF_PAGE_MODE_USE_NONE;
}

// For 0xFF8000, shift 16 gives 1, shift 8 gives 128 / 255, about 0.502, and shift 0 gives 0.
HPDF_REAL channel(uint32_t rgb, int shift) {
  return static_cast<HPDF_REAL>(((rgb >> shift) & 0xFF) / 255.0);
}

}  // namespace

// Owns the libharu document, which in turn owns the page and the ExtGStates. libharu keeps this
// object's address for its error handler, so it must stay at one place on the heap; moving a
// PdfDocument moves just the pointer to it.
struct PdfDocument::Impl {
  HPDF_Doc doc = nullptr;
  HPDF_Page page = nullptr;
  double unit = 1;         // points per page unit
  double heightUnits = 0;  // the page's height in page units
  std::optional<std::string> error;
  bool reading = false;

  // The wanted values are what the caller asked for last, the applied ones what the page content
  // already holds. They may differ until the next path begins.
  StrokeState wantedStroke;
  uint32_t wantedFill = 0;
  AlphaState wantedAlpha;
  std::optional<StrokeState> appliedStroke;  // nothing applied yet
  std::optional<uint32_t> appliedFill;
  AlphaState appliedAlpha;  // the PDF default: opaque, normal
  std::map<std::tuple<double, double, int>, HPDF_ExtGState> extGStates;

  // beginPath() sets pathOpen, and the call that adds the first point or shape sets
  // hasCurrentPoint. paint() clears both.
  bool pathOpen = false;
  bool hasCurrentPoint = false;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (doc) HPDF_Free(doc);
  }

  // libharu calls this from inside its own functions. It records the error and returns, so callers
  // find failures by checking `error` afterwards.
  static void onError(HPDF_STATUS errorNo, HPDF_STATUS detailNo, void* userData) {
    auto* self = static_cast<Impl*>(userData);
    if (self->reading && errorNo == HPDF_STREAM_EOF) return;  // the end of the saved bytes
    char text[96];
    std::snprintf(text, sizeof text, "PDF writer error 0x%04X (detail %u)",
                  static_cast<unsigned>(errorNo), static_cast<unsigned>(detailNo));
    self->fail(text);
  }

  // Keeps the first message, since later errors may merely follow from it.
  void fail(std::string message) {
    if (!error) error = std::move(message);
  }

  bool usable() const { return !error; }

  // A larger user unit means fewer units per millimetre: with unit 2, half as many as with unit 1.
  double unitsPerMillimetre() const { return POINTS_PER_MILLIMETRE / unit; }

  // Millimetres from the top-left to page units from the bottom-left.
  bool toPoints(double x, double y, HPDF_REAL& px, HPDF_REAL& py) {
    const double xp = x * unitsPerMillimetre();
    const double yp = heightUnits - y * unitsPerMillimetre();
    // Points off the page pass, negative ones included. On failure px and py stay unset, so
    // callers must stop when this returns false.
    if (!std::isfinite(xp) || !std::isfinite(yp) || std::abs(xp) > 3.0e7 || std::abs(yp) > 3.0e7) {
      fail("PDF drawing got a coordinate that is not a usable number");
      return false;
    }
    px = static_cast<HPDF_REAL>(xp);
    py = static_cast<HPDF_REAL>(yp);
    return true;
  }

  // PDF allows graphics-state changes only between paths, so they are sent as a path begins,
  // and only those that differ from what the page already has.
  void beginPath() {
    // A style or colour set while a path is open therefore waits for the next path, even if this
    // one is painted after the change.
    if (pathOpen) return;
    applyStroke();
    applyFill();
    applyAlpha();
    pathOpen = true;
  }

  void applyStroke() {
    const StrokeState& w = wantedStroke;
    // A reference to the applied state, so it must not be updated until the comparisons below are
    // done. While it is empty, the six settings are all sent.
    const std::optional<StrokeState>& a = appliedStroke;
    if (a && *a == w) return;
    if (!a || a->width != w.width) HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(w.width));
    if (!a || a->color != w.color) {
      HPDF_Page_SetRGBStroke(page, channel(w.color, 16), channel(w.color, 8), channel(w.color, 0));
    }
    if (!a || a->caps != w.caps) HPDF_Page_SetLineCap(page, toHpdf(w.caps));
    if (!a || a->joints != w.joints) HPDF_Page_SetLineJoin(page, toHpdf(w.joints));
    if (!a || a->miterLimit != w.miterLimit) {
      HPDF_Page_SetMiterLimit(page, static_cast<HPDF_REAL>(w.miterLimit));
    }
    if (!a || a->flatness != w.flatness) {
      HPDF_Page_SetFlat(page, static_cast<HPDF_REAL>(w.flatness));
    }
    appliedStroke = w;
  }

  void applyFill() {
    // An empty optional equals no colour, so the first fill colour is sent even when it is black.
    if (appliedFill == wantedFill) return;
    HPDF_Page_SetRGBFill(page, channel(wantedFill, 16), channel(wantedFill, 8),
                         channel(wantedFill, 0));
    appliedFill = wantedFill;
  }

  // One ExtGState per distinct opacity pair and blend mode: thousands of shapes share a handful.
  void applyAlpha() {
    if (appliedAlpha == wantedAlpha) return;
    // A new key gets a null entry, which is filled in through the reference; a known key reuses
    // its state.
    HPDF_ExtGState& state = extGStates[wantedAlpha.key()];
    if (!state) {
      state = HPDF_CreateExtGState(doc);
      if (!state) return;
      HPDF_ExtGState_SetAlphaStroke(state, static_cast<HPDF_REAL>(wantedAlpha.stroke));
      HPDF_ExtGState_SetAlphaFill(state, static_cast<HPDF_REAL>(wantedAlpha.fill));
      HPDF_ExtGState_SetBlendMode(state, toHpdf(wantedAlpha.blend));
    }
    HPDF_Page_SetExtGState(page, state);
    appliedAlpha = wantedAlpha;
  }

  // A painting operator uses up the path in PDF, so the next shape has to begin a new one. With no
  // path open nothing is sent, as libharu reports an error for painting outside a path.
  void paint(HPDF_STATUS (*op)(HPDF_Page)) {
    if (!usable() || !pathOpen) return;
    op(page);
    pathOpen = false;
    hasCurrentPoint = false;
  }
};

Result<PdfDocument> PdfDocument::create(double widthPoints, double heightPoints) {
  const double longest = std::max(widthPoints, heightPoints);
  // Written as a negated condition so that NaN, which fails every comparison, is refused too.
  if (!(widthPoints >= MIN_PAGE_SIDE && heightPoints >= MIN_PAGE_SIDE &&
        longest <= MAX_PAGE_SIDE * MAX_USER_UNIT)) {
    return makeError("a PDF page must be 3 to 921600 points on each side");
  }
  // Created before the document because HPDF_New() stores its address for onError().
  auto impl = std::make_unique<Impl>();
  impl->doc = HPDF_New(&Impl::onError, impl.get());
  if (!impl->doc) return makeError("the PDF writer could not start (out of memory)");
  // The smallest whole unit that fits the longer side: 14400 points give 1, and 20000 give 2 and a
  // side of 10000 units.
  impl->unit = std::ceil(longest / MAX_PAGE_SIDE);
  impl->wantedStroke.width = impl->unitsPerMillimetre();
  // Dividing can take the short side below the minimum: 3 by 28800 points has unit 2, and 1.5 is
  // raised to 3 units.
  const double width = std::max(MIN_PAGE_SIDE, widthPoints / impl->unit);
  impl->heightUnits = std::max(MIN_PAGE_SIDE, heightPoints / impl->unit);
  HPDF_SetCompressionMode(impl->doc, HPDF_COMP_ALL);
  impl->page = HPDF_AddPage(impl->doc);
  if (impl->page) {
    HPDF_Page_SetWidth(impl->page, static_cast<HPDF_REAL>(width));
    HPDF_Page_SetHeight(impl->page, static_cast<HPDF_REAL>(impl->heightUnits));
    // An ordinary page needs neither the entry nor the newer PDF version that defines it.
    if (impl->unit > 1) {
      HPDF_Dict_AddReal(impl->page, "UserUnit", static_cast<HPDF_REAL>(impl->unit));
      impl->doc->pdf_version = HPDF_VER_16;
    }
  }
  // Catches an error from any of the libharu calls above; returning destroys impl and frees the
  // document.
  if (impl->error) return Error{*impl->error};
  return PdfDocument(std::move(impl));
}

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it. A moved-from
// document has no Impl, and its drawing methods must not be called.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

void PdfDocument::setDisplayMode(PdfZoom zoom, PdfLayout layout, PdfPageMode pageMode) {
  Impl& d = *_impl;
  if (!d.usable()) return;
  HPDF_SetPageLayout(d.doc, toHpdf(layout));
  HPDF_SetPageMode(d.doc, toHpdf(pageMode));
  // Without an open action the viewer picks its own zoom.
  if (zoom == PdfZoom::Default) return;
  HPDF_Destination dest = HPDF_Page_CreateDestination(d.page);
  if (!dest) return;
  // Destinations are measured from the bottom, so the page's top edge is at its full height.
  const auto top = static_cast<HPDF_REAL>(d.heightUnits);
  switch (zoom) {
    case PdfZoom::Real:
      HPDF_Destination_SetXYZ(dest, 0, top, 1);
      break;
    case PdfZoom::FullPage:
      HPDF_Destination_SetFit(dest);
      break;
    case PdfZoom::FullWidth:
      HPDF_Destination_SetFitH(dest, top);
      break;
    case PdfZoom::Default:
      break;
  }
  HPDF_SetOpenAction(d.doc, dest);
}

void PdfDocument::lineStyle(const PdfLineStyle& style) {
  Impl& d = *_impl;
  if (!d.usable()) return;
  // The checks run before anything is stored, so a refused style leaves the wanted state as it
  // was. Their negated form also turns NaN away.
  if (!(std::isfinite(style.thickness) && style.thickness >= 0 && style.thickness < 1e6)) {
    return d.fail("a line thickness must be a number of millimetres, 0 or more");
  }
  if (!(style.opacity >= 0 && style.opacity <= 1)) {
    return d.fail("a line opacity must lie between 0 and 1");
  }
  if (!(style.miterLimit >= 1 && style.miterLimit < 1e6)) {
    return d.fail("a miter limit must be 1 or more");
  }
  if (!(style.flatness >= 0 && style.flatness <= 100)) {
    return d.fail("a flatness must lie between 0 and 100");
  }
  // Thickness is scaled to page units; the miter limit is a ratio and stays as it is. A thickness
  // of 0 is PDF's thinnest line the device can draw.
  d.wantedStroke = {style.thickness * d.unitsPerMillimetre(),
                    style.color & 0xFFFFFF,
                    style.caps,
                    style.joints,
                    style.miterLimit,
                    style.flatness};
  // The fill opacity is kept, but an ExtGState has one blend mode, so the line style's mode
  // applies to fills as well.
  d.wantedAlpha.stroke = style.opacity;
  d.wantedAlpha.blend = style.blendMode;
}

void PdfDocument::fillColor(uint32_t rgb, double opacity) {
  Impl& d = *_impl;
  if (!d.usable()) return;
  if (!(opacity >= 0 && opacity <= 1)) return d.fail("a fill opacity must lie between 0 and 1");
  // Dropping the top byte makes 0xFF112233 and 0x112233 the same colour, so no needless change is
  // sent.
  d.wantedFill = rgb & 0xFFFFFF;
  d.wantedAlpha.fill = opacity;
}

void PdfDocument::moveTo(double x, double y) {
  Impl& d = *_impl;
  HPDF_REAL px, py;
  // The point is converted before beginPath(), so a bad coordinate opens no path. With a path
  // already open, this starts another subpath in it.
  if (!d.usable() || !d.toPoints(x, y, px, py)) return;
  d.beginPath();
  HPDF_Page_MoveTo(d.page, px, py);
  d.hasCurrentPoint = true;
}

void PdfDocument::lineTo(double x, double y) {
  Impl& d = *_impl;
  HPDF_REAL px, py;
  if (!d.usable() || !d.toPoints(x, y, px, py)) return;
  if (!d.hasCurrentPoint) return d.fail("a PDF line needs a starting point: move to one first");
  HPDF_Page_LineTo(d.page, px, py);
}

void PdfDocument::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  Impl& d = *_impl;
  HPDF_REAL p[6];
  // The three points are converted before anything is sent, so a bad one adds no partial curve.
  if (!d.usable() || !d.toPoints(c1x, c1y, p[0], p[1]) || !d.toPoints(c2x, c2y, p[2], p[3]) ||
      !d.toPoints(x, y, p[4], p[5])) {
    return;
  }
  if (!d.hasCurrentPoint) return d.fail("a PDF curve needs a starting point: move to one first");
  HPDF_Page_CurveTo(d.page, p[0], p[1], p[2], p[3], p[4], p[5]);
}

void PdfDocument::closePath() {
  Impl& d = *_impl;
  // Closing with nothing drawn is ignored, unlike a line without a start, which is an error. The
  // path stays open for more subpaths or for painting.
  if (!d.usable() || !d.hasCurrentPoint) return;
  HPDF_Page_ClosePath(d.page);
}

void PdfDocument::drawPolygon(std::span<const double> coordinates) {
  Impl& d = *_impl;
  if (!d.usable()) return;
  if (coordinates.size() < 4 || coordinates.size() % 2 != 0) {
    return d.fail("a PDF polygon needs pairs of coordinates for at least two points");
  }
  // Six numbers give one move, two lines and the closing edge. If a point fails, the remaining
  // calls do nothing. Nothing is painted here, so several shapes can share one path and even-odd
  // filling can cut holes.
  moveTo(coordinates[0], coordinates[1]);
  for (size_t i = 2; i < coordinates.size(); i += 2) lineTo(coordinates[i], coordinates[i + 1]);
  closePath();
}

void PdfDocument::drawRect(double x, double y, double width, double height) {
  Impl& d = *_impl;
  HPDF_REAL left, bottom, right, top;
  // The rectangle hangs down from (x, y), so its PDF origin is its lower-left corner.
  if (!d.usable() || !d.toPoints(x, y + height, left, bottom) ||
      !d.toPoints(x + width, y, right, top)) {
    return;
  }
  d.beginPath();
  HPDF_Page_Rectangle(d.page, left, bottom, right - left, top - bottom);
  d.hasCurrentPoint = true;
}

void PdfDocument::drawCircle(double x, double y, double radius) {
  Impl& d = *_impl;
  HPDF_REAL cx, cy;
  if (!d.usable() || !d.toPoints(x, y, cx, cy)) return;
  const double r = radius * d.unitsPerMillimetre();
  // The radius is a length, so it is scaled but not flipped; the upper bound matches the one in
  // toPoints().
  if (!(r >= 0 && r < 3.0e7)) return d.fail("a circle's radius must be 0 or more millimetres");
  d.beginPath();
  HPDF_Page_Circle(d.page, cx, cy, static_cast<HPDF_REAL>(r));
  d.hasCurrentPoint = true;
}

void PdfDocument::fill(PdfFillRule rule) {
  _impl->paint(rule == PdfFillRule::EvenOdd ? &HPDF_Page_Eofill : &HPDF_Page_Fill);
}

void PdfDocument::stroke() {
  _impl->paint(&HPDF_Page_Stroke);
}

void PdfDocument::fillAndStroke(PdfFillRule rule) {
  // One operator does both, because a separate fill() would use up the path before stroke() could
  // draw it.
  _impl->paint(rule == PdfFillRule::EvenOdd ? &HPDF_Page_EofillStroke : &HPDF_Page_FillStroke);
}

bool PdfDocument::failed() const {
  return _impl->error.has_value();
}

Result<std::vector<uint8_t>> PdfDocument::save() {
  Impl& d = *_impl;
  if (d.error) return Error{*d.error};
  // An unpainted path would leave the page's content unfinished; it is dropped.
  if (d.pathOpen) d.paint(&HPDF_Page_EndPath);
  if (HPDF_SaveToStream(d.doc) != HPDF_OK || d.error) {
    return Error{d.error.value_or("the PDF document could not be written")};
  }
  // Rewinds the saved stream so that reading starts at its first byte.
  HPDF_ResetStream(d.doc);
  std::vector<uint8_t> bytes(HPDF_GetStreamSize(d.doc));
  size_t filled = 0;
  // libharu reports the end of the stream as an error; this flag lets onError() pass over it
  // during the loop.
  d.reading = true;
  while (filled < bytes.size()) {
    // On the way in chunk is the room left, on the way out the number of bytes read.
    HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(bytes.size() - filled);
    const HPDF_STATUS status = HPDF_ReadFromStream(d.doc, bytes.data() + filled, &chunk);
    // Added before the status is tested, since the final bytes can arrive together with the
    // end-of-stream status.
    filled += chunk;
    if (status != HPDF_OK || chunk == 0) break;
  }
  d.reading = false;
  // Clears the end-of-stream status that reading may have left in the document.
  HPDF_ResetError(d.doc);
  // A short read is an error too, so the caller does not get a buffer whose tail is just zeros.
  if (d.error || filled != bytes.size()) {
    return Error{d.error.value_or("the PDF document could not be read back")};
  }
  return bytes;
}

}  // namespace vexelon
