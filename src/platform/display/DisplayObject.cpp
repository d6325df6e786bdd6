/*
 * Keeps an object's placement and derives from it the matrices, bounds and hit tests of its
 * branch, walking up through parents for stage coordinates and down through children for content.
 * Changes flow upward: a setter marks the ancestors' pictures stale and asks the stage for a
 * redraw. Events travel down from the root to the target and, if they bubble, back up.
 */
#include "platform/display/DisplayObject.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/MatrixOps.h"
#include "platform/display/Stage.h"

namespace vexelon {
namespace {

// Counts from 1, so 0 never names an object.
uint64_t nextObjectId() {
  static uint64_t next = 0;
  return ++next;
}

// Brings an angle into (-180, 180]: 270 becomes -90, and -180 becomes 180. Infinities and NaN pass
// through unchanged.
double normalizedDegrees(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  double r = std::fmod(degrees, 360.0);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  return r;
}

}  // namespace

DisplayObject::DisplayObject() : _id(nextObjectId()) {}

DisplayObject::~DisplayObject() = default;

void DisplayObject::setX(double x) {
  // An unchanged value returns early, as in the other setters, so that it costs no redraw and
  // leaves the ancestors' pictures valid.
  if (_x == x) return;
  _x = x;
  placementChanged();
}

void DisplayObject::setY(double y) {
  if (_y == y) return;
  _y = y;
  placementChanged();
}

void DisplayObject::setPosition(double x, double y) {
  setX(x);
  setY(y);
}

void DisplayObject::setScaleX(double s) {
  if (_scaleX == s) return;
  _scaleX = s;
  placementChanged();
}

void DisplayObject::setScaleY(double s) {
  if (_scaleY == s) return;
  _scaleY = s;
  placementChanged();
}

void DisplayObject::setScale(double s) {
  setScaleX(s);
  setScaleY(s);
}

void DisplayObject::setRotation(double degrees) {
  const double r = normalizedDegrees(degrees);
  if (_rotation == r) return;
  _rotation = r;
  placementChanged();
}

void DisplayObject::setAlpha(double alpha) {
  if (_alpha == alpha) return;
  _alpha = alpha;
  placementChanged();
}

void DisplayObject::setVisible(bool visible) {
  if (_visible == visible) return;
  _visible = visible;
  placementChanged();
}

// Scales first, then rotates, then moves: with scaleX 2 and a rotation of 90, the point (1, 0)
// lands 2 units below the position.
Matrix DisplayObject::matrix() const {
  Matrix m;
  if (_rotation == 0) {
    m.a = _scaleX;
    m.d = _scaleY;
  } else {
    const double r = _rotation * std::numbers::pi / 180;
    const double cs = std::cos(r), sn = std::sin(r);
    m.a = _scaleX * cs;
    m.b = _scaleX * sn;
    m.c = -_scaleY * sn;
    m.d = _scaleY * cs;
  }
  m.tx = _x;
  m.ty = _y;
  return m;
}

// Splits the matrix into position, scales and rotation; skew has no place among these and is lost.
// scaleX never comes out negative, so a mirror shows in the sign of scaleY: a = -1, d = 1 becomes
// a rotation of 180 with scaleY -1, which matrix() turns back into the same mirror.
void DisplayObject::setMatrix(const Matrix& m) {
  _x = m.tx;
  _y = m.ty;
  _scaleX = std::hypot(m.a, m.b);
  if (_scaleX > 0) {
    _rotation = normalizedDegrees(std::atan2(m.b, m.a) * 180 / std::numbers::pi);
    _scaleY = (m.a * m.d - m.b * m.c) / _scaleX;
  } else {
    // The x axis has collapsed to nothing, so the angle is taken from the y axis.
    _rotation = normalizedDegrees(std::atan2(-m.c, m.d) * 180 / std::numbers::pi);
    _scaleY = std::hypot(m.c, m.d);
  }
  placementChanged();
}

// Applies the object's own matrix first and the root's last.
Matrix DisplayObject::concatenatedMatrix() const {
  Matrix m = matrix();
  for (const DisplayObject* p = _parent; p != nullptr; p = p->_parent) m = concat(m, p->matrix());
  return m;
}

Point DisplayObject::localToGlobal(Point p) const {
  return concatenatedMatrix().transformPoint(p);
}

Point DisplayObject::globalToLocal(Point p) const {
  Matrix inv = concatenatedMatrix();
  // A scale of 0 somewhere above cannot be undone. The NaN point fails every comparison, so
  // Bounds::contains() is false for it.
  if (!inv.invert()) return {std::nan(""), std::nan("")};
  return inv.transformPoint(p);
}

// Carries the full matrix down to each leaf instead of transforming a finished union, which keeps
// the box tight under rotation. The visibility of the starting object itself is not looked at.
Bounds DisplayObject::boundsThrough(const Matrix& m, bool visibleOnly) const {
  const DisplayObjectContainer* c = asContainer();
  if (c == nullptr) return contentBounds().transformed(m);
  Bounds b;
  for (const auto& child : c->children()) {
    if (visibleOnly && !child->_visible) continue;
    b = b.united(child->boundsThrough(concat(child->matrix(), m), visibleOnly));
  }
  return b;
}

Bounds DisplayObject::getBounds(const DisplayObject* targetSpace) const {
  if (targetSpace == nullptr || targetSpace == this) return boundsThrough(Matrix{}, false);
  Matrix toTarget = targetSpace->concatenatedMatrix();
  if (!toTarget.invert()) return {};
  // Goes up to this object's root and back down into the target's coordinates.
  return boundsThrough(concat(concatenatedMatrix(), toTarget), false);
}

// Measured in the parent's coordinates, rotation included: a 100 by 50 object turned by 90 degrees
// is about 50 wide.
double DisplayObject::width() const {
  return boundsThrough(matrix(), false).width;
}

double DisplayObject::height() const {
  return boundsThrough(matrix(), false).height;
}

void DisplayObject::setWidth(double w) {
  // Measured without the object's own matrix, so a scale of 0 can be left again. Unrotated content
  // 200 wide set to 50 gets scaleX 0.25; empty content keeps its scale, which avoids dividing by
  // zero.
  const double own = boundsThrough(Matrix{}, false).width;
  if (own > 0) setScaleX(w / own);
}

void DisplayObject::setHeight(double h) {
  const double own = boundsThrough(Matrix{}, false).height;
  if (own > 0) setScaleY(h / own);
}

bool DisplayObject::hitsThrough(const Matrix& toStage, Point stagePoint) const {
  const DisplayObjectContainer* c = asContainer();
  if (c == nullptr) return contentHit(toStage, stagePoint);
  for (const auto& child : c->children()) {
    if (child->_visible && child->hitsThrough(concat(child->matrix(), toStage), stagePoint)) {
      return true;
    }
  }
  return false;
}

bool DisplayObject::hitTestPoint(double stageX, double stageY, bool shapeFlag) const {
  const Matrix toStage = concatenatedMatrix();
  // The box includes invisible children, while the shape test below skips them.
  if (!shapeFlag) return boundsThrough(toStage, false).contains({stageX, stageY});
  return hitsThrough(toStage, {stageX, stageY});
}

bool DisplayObject::contentHit(const Matrix& toStage, Point stagePoint) const {
  Matrix inv = toStage;
  if (!inv.invert()) return false;
  return contentBounds().contains(inv.transformPoint(stagePoint));
}

Status DisplayObject::paintContent(BitmapData&, const Matrix&, double) const {
  return Ok{};
}

// Switching off frees the picture at once. The redraw is requested directly, not through
// placementChanged(), so the ancestors are not marked stale.
void DisplayObject::setCacheAsBitmap(bool cache) {
  if (_cacheAsBitmap == cache) return;
  _cacheAsBitmap = cache;
  if (!cache) {
    _picture.bitmap.dispose();
    _picture.shownScale = 0;
  }
  _contentDirty = true;
  if (_stage != nullptr) _stage->requestRedraw();
}

void DisplayObject::contentChanged() {
  _contentDirty = true;
  placementChanged();
}

// Leaves this object's own flag alone: moving or fading it does not alter its content, only the
// pictures of those that contain it.
void DisplayObject::placementChanged() {
  // Every ancestor, cached or not: one that gets cached later must not keep a stale picture.
  for (DisplayObject* p = _parent; p != nullptr; p = p->_parent) p->_contentDirty = true;
  if (_stage != nullptr) _stage->requestRedraw();
}

// Every descendant gets the pointer, so each can request a redraw without walking up the tree.
void DisplayObject::setStageInBranch(Stage* stage) {
  _stage = stage;
  if (const DisplayObjectContainer* c = asContainer()) {
    for (const auto& child : c->children()) child->setStageInBranch(stage);
  }
}

ListenerId DisplayObject::addEventListener(std::string type, EventListener listener,
                                           bool useCapture) {
  return _listeners.add(std::move(type), std::move(listener), useCapture);
}

bool DisplayObject::removeEventListener(ListenerId id) {
  return _listeners.remove(id);
}

void DisplayObject::removeEventListeners(const std::string& type) {
  _listeners.removeAll(type);
}

bool DisplayObject::hasEventListener(const std::string& type) const {
  return _listeners.has(type);
}

// Clears the stop flags first, so the same event can be dispatched again. For a leaf in B in A the
// order is A, B (capturing), the leaf, then B, A (bubbling).
void DisplayObject::dispatchEvent(Event& e) {
  e._target = this;
  e._stopped = false;
  e._stoppedImmediately = false;
  // The branch is fixed when the event starts, and kept alive while listeners change the tree.
  std::vector<DisplayObject*> path;
  // lock() gives null for an object that no shared_ptr owns, where shared_from_this() would throw;
  // such an object must be kept alive by its owner during the dispatch.
  std::vector<std::shared_ptr<DisplayObject>> keep{weak_from_this().lock()};
  for (DisplayObject* p = _parent; p != nullptr; p = p->_parent) {
    path.push_back(p);
    keep.push_back(p->weak_from_this().lock());
  }
  const auto visit = [&e](DisplayObject* node, EventPhase phase, bool capture) {
    e._phase = phase;
    e._currentTarget = node;
    node->_listeners.invoke(e, capture);
    return !e._stopped;
  };
  bool go = true;
  // The path runs from the parent to the root, so capturing reads it backwards.
  for (auto it = path.rbegin(); go && it != path.rend(); ++it) {
    go = visit(*it, EventPhase::Capturing, true);
  }
  if (go) go = visit(this, EventPhase::AtTarget, false);
  if (go && e._bubbles) {
    for (DisplayObject* node : path) {
      if (!visit(node, EventPhase::Bubbling, false)) break;
    }
  }
  e._phase = EventPhase::None;
  e._currentTarget = nullptr;
}

double DisplayObject::tweenValue(TweenProperty property) const {
  switch (property) {
    case TweenProperty::X:
      return _x;
    case TweenProperty::Y:
      return _y;
    case TweenProperty::ScaleX:
      return _scaleX;
    case TweenProperty::ScaleY:
      return _scaleY;
    case TweenProperty::Alpha:
      return _alpha;
    case TweenProperty::Rotation:
      return _rotation;
    case TweenProperty::Frame:
      break;
  }
  return 0;
}

// Uses the setters, so a step gets their redraws and angle range: a rotation set to 190 reads back
// as -170. Frame is ignored here.
void DisplayObject::setTweenValue(TweenProperty property, double value) {
  switch (property) {
    case TweenProperty::X:
      setX(value);
      break;
    case TweenProperty::Y:
      setY(value);
      break;
    case TweenProperty::ScaleX:
      setScaleX(value);
      break;
    case TweenProperty::ScaleY:
      setScaleY(value);
      break;
    case TweenProperty::Alpha:
      setAlpha(value);
      break;
    case TweenProperty::Rotation:
      setRotation(value);
      break;
    case TweenProperty::Frame:
      break;
  }
}

}  // namespace vexelon
