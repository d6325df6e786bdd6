#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Result.h"
#include "platform/display/Bounds.h"
#include "platform/display/Event.h"
#include "platform/display/EventListeners.h"
#include "platform/raster/BitmapData.h"
#include "platform/raster/Geometry.h"
#include "platform/tween/TweenTarget.h"

namespace vexelon {

class Bitmap;
class DisplayObjectContainer;
class MovieClip;
class Stage;

// A node of the display tree: placed in its parent by position, scale and rotation (applied
// in the order scale, rotate, translate), with an opacity and a visibility. Objects are shared:
// a container holds its children by std::shared_ptr and a child knows its parent, so make them
// with std::make_shared. An object is in at most one container.
//
// Pictures: every piece of artwork is drawn from a picture rasterised at the resolution it is
// shown at, and drawn again only when its content changes (or it is shown at another scale).
// An object with cacheAsBitmap set is drawn, with everything inside it, as one such picture:
// moving it or fading it costs no rasterising.
class DisplayObject : public TweenTarget, public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject();
  ~DisplayObject() override;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  const std::string& name() const { return _name; }
  void setName(std::string name) { _name = std::move(name); }

  double x() const { return _x; }
  double y() const { return _y; }
  double scaleX() const { return _scaleX; }
  double scaleY() const { return _scaleY; }
  // Degrees, clockwise on the screen, kept above −180 and up to 180.
  double rotation() const { return _rotation; }
  // 0 transparent to 1 opaque; other values are kept and drawn clamped.
  double alpha() const { return _alpha; }
  bool visible() const { return _visible; }
  void setX(double x);
  void setY(double y);
  void setPosition(double x, double y);
  void setScaleX(double s);
  void setScaleY(double s);
  void setScale(double s);
  void setRotation(double degrees);
  void setAlpha(double alpha);
  void setVisible(bool visible);

  // From this object's coordinates to its parent's. Setting it takes position, scales and
  // rotation from the matrix; a skew is lost.
  Matrix matrix() const;
  void setMatrix(const Matrix& m);
  // From this object's coordinates to those of the top of its tree (the stage's, on a stage).
  Matrix concatenatedMatrix() const;
  Point localToGlobal(Point p) const;
  // NaN coordinates when the object is scaled to nothing.
  Point globalToLocal(Point p) const;

  DisplayObjectContainer* parent() const { return _parent; }
  // The stage this object is shown on, or nullptr.
  Stage* stage() const { return _stage; }

  // The box holding this object and everything inside it, hidden children included, in the
  // coordinates of targetSpace (nullptr: this object's own).
  Bounds getBounds(const DisplayObject* targetSpace) const;
  // Size in the parent's coordinates. Setting a size scales the object to it.
  double width() const;
  double height() const;
  void setWidth(double w);
  void setHeight(double h);

  // Whether the stage point lies in the object's box (shapeFlag false) or on its visible
  // artwork (true): shapes by their fills and strokes, bitmaps by their opaque pixels, text by
  // its lines, vector artwork by its painted pixels.
  bool hitTestPoint(double stageX, double stageY, bool shapeFlag = false) const;

  // False: the object never becomes the target of a press ("takes no presses"); its children
  // still can, and presses on its own artwork fall through to what lies beneath.
  bool mouseEnabled() const { return _mouseEnabled; }
  void setMouseEnabled(bool enabled) { _mouseEnabled = enabled; }

  bool cacheAsBitmap() const { return _cacheAsBitmap; }
  // Turning it off releases the picture.
  void setCacheAsBitmap(bool cache);
  // Tells the tree that what this object shows changed in a way it cannot see for itself
  // (a bitmap's pixels were drawn into): its pictures and those of its ancestors are redrawn.
  void invalidate() { contentChanged(); }
  // Unique for the program's run; never 0.
  uint64_t id() const { return _id; }

  ListenerId addEventListener(std::string type, EventListener listener, bool useCapture = false);
  bool removeEventListener(ListenerId id);
  void removeEventListeners(const std::string& type);
  bool hasEventListener(const std::string& type) const;
  // Delivers the event along this object's branch: capture, target, bubble.
  void dispatchEvent(Event& e);
  void dispatchEvent(Event&& e) { dispatchEvent(e); }

  double tweenValue(TweenProperty property) const override;
  void setTweenValue(TweenProperty property, double value) override;

  // Containers and text fields can be the target of a press; other artwork passes its presses
  // to the container it is in.
  virtual bool interactive() const { return false; }
  virtual DisplayObjectContainer* asContainer() { return nullptr; }
  virtual const DisplayObjectContainer* asContainer() const { return nullptr; }
  virtual const Bitmap* asBitmap() const { return nullptr; }
  // The stage looks for playing frame assets every frame: no dynamic_cast over the whole tree.
  virtual MovieClip* asMovieClip() { return nullptr; }

 protected:
  // A leaf's own artwork: its box in its own coordinates, whether it covers a stage point, and
  // how it is drawn through a matrix with an opacity.
  virtual Bounds contentBounds() const { return {}; }
  virtual bool contentHit(const Matrix& toStage, Point stagePoint) const;
  virtual Status paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const;

  // What this object shows changed: its pictures and its ancestors' are out of date.
  void contentChanged();

 private:
  friend class DisplayObjectContainer;
  friend class DisplayRenderer;
  friend class Stage;

  // The picture this object was last drawn from.
  struct CachedPicture {
    BitmapData bitmap;
    double shownScale = 0;  // the resolution it was asked for
    double scale = 0;       // picture pixels per unit of the object's own coordinates
    int originX = 0;        // the picture's pixel (0, 0) is the point (originX, originY) / scale
    int originY = 0;
    uint64_t version = 0;
  };

  // Where this object sits or how opaque it is changed: only its ancestors' pictures change.
  void placementChanged();
  Bounds boundsThrough(const Matrix& m, bool visibleOnly) const;
  bool hitsThrough(const Matrix& toStage, Point stagePoint) const;
  void setStageInBranch(Stage* stage);

  uint64_t _id;
  std::string _name;
  double _x = 0, _y = 0;
  double _scaleX = 1, _scaleY = 1;
  double _rotation = 0;
  double _alpha = 1;
  bool _visible = true;
  bool _mouseEnabled = true;
  bool _cacheAsBitmap = false;
  bool _contentDirty = true;
  CachedPicture _picture;
  DisplayObjectContainer* _parent = nullptr;
  Stage* _stage = nullptr;
  EventListeners _listeners;
};

}  // namespace vexelon
