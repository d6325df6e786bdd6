/*
 * Turns a display tree into a flat list of pictures with their matrices and opacities, bottom to
 * top, and can draw that list onto a target. The walk carries the matrix and opacity down the tree
 * and stops at leaves and at cached objects, whose branch becomes one picture. Each object keeps
 * its picture and a dirty flag between calls, so a picture is made only when the flag is set or
 * the scale has changed. Collecting the layers therefore updates the objects, and must come before
 * drawing.
 */
#include "platform/display/DisplayRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MatrixOps.h"

namespace vexelon {
namespace {

// Shared by all objects, so two pictures never get the same version. The first number given is 1;
// 0 stays the mark of an object that has had none.
uint64_t versions = 0;
uint64_t picturesMade = 0;

// Anti-aliased edges and curve flattening reach a little past the exact bounds.
constexpr double PICTURE_MARGIN = 2;
// A scale that differs by less than this fraction is the same resolution.
constexpr double SCALE_TOLERANCE = 1e-6;
// About 256 MB of pixels for one picture.
constexpr double MAX_PICTURE_PIXELS = 64.0 * 1024 * 1024;

Matrix scaling(double s) {
  Matrix m;
  m.a = s;
  m.d = s;
  return m;
}

double clampedAlpha(double a) {
  // Clamping would let NaN through, so it is turned into 0 and the object is skipped.
  return std::isnan(a) ? 0 : std::clamp(a, 0.0, 1.0);
}

// A picture shown at its own resolution, unturned, is put on whole target pixels so that it
// is copied rather than resampled.
Matrix snapped(Matrix m) {
  constexpr double eps = 1e-9;
  if (std::abs(m.a - 1) < eps && std::abs(m.d - 1) < eps && std::abs(m.b) < eps &&
      std::abs(m.c) < eps && std::abs(m.tx) < 1e9 && std::abs(m.ty) < 1e9) {
    m.a = m.d = 1;
    m.b = m.c = 0;
    m.tx = std::round(m.tx);
    m.ty = std::round(m.ty);
  }
  return m;
}

}  // namespace

class DisplayRenderer::Walk {
 public:
  explicit Walk(std::vector<DisplayLayer>& out) : _out(out) {}

  void walk(DisplayObject& obj, const Matrix& m, double alpha) {
    if (const Bitmap* bitmap = obj.asBitmap(); bitmap != nullptr && !obj._cacheAsBitmap) {
      const BitmapData* data = bitmap->bitmapData().get();
      if (data == nullptr || data->empty()) return;
      // The bitmap's own pixels are shown, so changed content needs only a new version number and
      // no rasterising.
      if (obj._contentDirty) {
        obj._picture.version = ++versions;
        obj._contentDirty = false;
      }
      _out.push_back({&obj, obj._id, data, m, alpha, bitmap->smoothing(), obj._picture.version});
      return;
    }
    DisplayObjectContainer* c = obj.asContainer();
    if (obj._cacheAsBitmap || c == nullptr) {
      picture(obj, m, alpha);
      return;
    }
    for (const auto& child : c->children()) {
      if (!child->_visible) continue;
      // Opacities multiply down the branch: 0.5 inside 0.5 gives 0.25. At 0 the whole branch is
      // skipped and its pictures are not brought up to date.
      const double a = alpha * clampedAlpha(child->_alpha);
      if (a > 0) walk(*child, concat(child->matrix(), m), a);
    }
  }

  Status status() const { return _status; }

 private:
  void picture(DisplayObject& obj, const Matrix& m, double alpha) {
    const double s = maxScale(m);
    // The negated test also catches a NaN scale, which a plain s <= 0 would let through.
    if (!(s > 0) || !std::isfinite(s) || !isFiniteMatrix(m)) return;
    DisplayObject::CachedPicture& pic = obj._picture;
    // Compared with the scale asked for, not the one used: a picture reduced to fit the size limit
    // would otherwise be made again on every call.
    if (obj._contentDirty || std::abs(pic.shownScale - s) > s * SCALE_TOLERANCE) {
      Status st = make(obj, s);
      if (!st && _status) _status = st;
    }
    if (pic.bitmap.empty()) return;
    // Takes picture pixels back to the object's coordinates, then through m. With originX −4 and
    // scale 2, pixel 10 becomes (10 − 4) / 2 = 3; shown at scale 2 it lands at 6.
    Matrix toTarget = concat(translation(pic.originX, pic.originY), scaling(1 / pic.scale));
    toTarget = snapped(concat(toTarget, m));
    _out.push_back({&obj, obj._id, &pic.bitmap, toTarget, alpha, true, pic.version});
  }

  static Status make(DisplayObject& obj, double shownScale) {
    DisplayObject::CachedPicture& pic = obj._picture;
    pic.shownScale = shownScale;
    // Cleared before the work is done, so a picture that fails is not tried again until its
    // content or scale changes.
    obj._contentDirty = false;
    pic.version = ++versions;
    double s = shownScale;
    Bounds b = obj.boundsThrough(scaling(s), true).expanded(PICTURE_MARGIN);
    if (!b.empty()) {
      // The factor that brings the picture within the limits. A box of 16384 by 1024 gives 8192 /
      // 16384 = 0.5, so it is made at half the scale and enlarged when shown.
      const double fit = std::min({MAX_PICTURE_SIDE / b.width, MAX_PICTURE_SIDE / b.height,
                                   std::sqrt(MAX_PICTURE_PIXELS / (b.width * b.height))});
      if (fit < 1) {
        s *= fit;
        b = obj.boundsThrough(scaling(s), true).expanded(PICTURE_MARGIN);
      }
    }
    if (b.empty()) {
      pic.bitmap.dispose();
      return Ok{};
    }
    // Rounded outwards to whole pixels so that no edge is cut off: a box from −2.5 to 7.2 starts
    // at −3 and ends at 8, 11 pixels wide.
    const double x0 = std::floor(b.x), y0 = std::floor(b.y);
    const int w = std::max(1, static_cast<int>(std::ceil(b.right()) - x0));
    const int h = std::max(1, static_cast<int>(std::ceil(b.bottom()) - y0));
    if (Status st = pic.bitmap.recycleAndFill(w, h, true, 0); !st) {
      pic.bitmap.dispose();
      return st;
    }
    ++picturesMade;
    pic.scale = s;
    pic.originX = static_cast<int>(x0);
    pic.originY = static_cast<int>(y0);
    return paintBranch(obj, pic.bitmap, concat(scaling(s), translation(-x0, -y0)), 1);
  }

  // The object's own opacity is the picture's, applied when it is shown.
  static Status paintBranch(DisplayObject& obj, BitmapData& target, const Matrix& m, double alpha) {
    DisplayObjectContainer* c = obj.asContainer();
    if (c == nullptr) return obj.paintContent(target, m, alpha);
    Status status = Ok{};
    // Descendants are painted straight into this picture, even those with cacheAsBitmap set; their
    // own pictures are neither used nor refreshed. After a failure the remaining children are
    // still painted, and the first error is returned.
    for (const auto& child : c->children()) {
      if (!child->_visible) continue;
      const double a = alpha * clampedAlpha(child->_alpha);
      if (a <= 0) continue;
      Status st = paintBranch(*child, target, concat(child->matrix(), m), a);
      if (!st && status) status = st;
    }
    return status;
  }

  std::vector<DisplayLayer>& _out;
  Status _status = Ok{};
};

Status DisplayRenderer::collectLayers(DisplayObject& root, const Matrix& matrix,
                                      std::vector<DisplayLayer>& out) {
  out.clear();
  Walk walk(out);
  walk.walk(root, matrix, 1);
  return walk.status();
}

Status DisplayRenderer::render(DisplayObject& root, BitmapData& target, const Matrix& matrix) {
  std::vector<DisplayLayer> layers;
  Status status = collectLayers(root, matrix, layers);
  // The layers are drawn even when the status is a failure, so one picture that could not be made
  // does not hide the rest.
  for (const DisplayLayer& layer : layers) {
    ColorTransform fade;
    fade.alphaMultiplier = layer.alpha;
    target.draw(*layer.picture, layer.transform, layer.alpha < 1 ? &fade : nullptr,
                layer.smoothing);
  }
  return status;
}

uint64_t DisplayRenderer::rasterizations() {
  return picturesMade;
}

}  // namespace vexelon
