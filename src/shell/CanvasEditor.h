#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "ui/Dot.h"

namespace vexelon {

class Bitmap;
class DisplayObject;
class DisplayObjectContainer;
class Dizor;
struct Site;
class Event;
class GumCursor;
class MovieClip;
class PenCursor;
class ToolTipModule;
class TransformGestureRecognizer;
struct TransformGestureEvent;

// What the canvas editor asks of the shell around it.
class CanvasHost {
 public:
  virtual ~CanvasHost() = default;
  // A press on the canvas is refused while this holds (the editor adds the gesture's hold).
  virtual bool busy() const = 0;
  // A release on the canvas counts for nothing while this holds.
  virtual bool ignoresRelease() const = 0;
  // A press with a panel open only closes it: true when it did.
  virtual bool closesPanel() = 0;
  // A stroke begins: what the shell showed of the last press goes.
  virtual void strokeBegins() = 0;
  // The stroke is in the engine; the shell triangulates and renders it `frames` frames on.
  virtual void commitStroke(int frames) = 0;
  // The stroke's trail took new dots (the pen's, or the gum's where it has sites to erase).
  virtual void strokeMoved(const std::vector<Dot>& trail, bool gum) = 0;
  // The stroke ended without a commit (a second finger took it, or nothing was recorded).
  virtual void strokeDropped() = 0;
  // A screen of the app's own (the picker, the camera) lies over the canvas.
  virtual bool canvasCovered() const = 0;
  // The guard of a press on a control: false when refused. Either way it travels no further.
  virtual bool acceptsClick(Event& e) = 0;
  virtual double screenWidth() const = 0;
  virtual double screenHeight() const = 0;
};

// Editing on the canvas: pen and gum strokes, taps, the cursors that follow the finger, the
// pen/gum toggle's icon, and the two-finger pan and zoom of the canvas.
//
// The engine, the canvas, the toggle, the controls' layer, the tooltips and the host must
// outlive the editor; `space` is the coordinate space the canvas is placed in.
class CanvasEditor {
 public:
  static constexpr double MIN_ZOOM = 0.5;
  static constexpr double MAX_ZOOM = 4;
  // The gum's reach of 24 pixels, compared with squared distances.
  static constexpr int GUM_RADIUS_SQUARED = 24 * 24;

  CanvasEditor(CanvasHost& host, Dizor& dizor, Bitmap& canvas, const DisplayObject& space,
               MovieClip& penToggle, DisplayObjectContainer& ui, ToolTipModule& toolTips);
  ~CanvasEditor();
  CanvasEditor(const CanvasEditor&) = delete;
  CanvasEditor& operator=(const CanvasEditor&) = delete;

  // The stage's press and release, in the bubble phase.
  void onMouseDown(Event& e);
  void onMouseUp(Event& e);
  void onClickPenToggle(Event& e);
  // Whether a press on the canvas would be refused now.
  bool refusesPress() const;

  // One frame: the toggle's icon eases, then the stroke samples the finger or the cursors fade.
  // sitesAtStart: the site count at the start of the frame.
  void step(uint32_t sitesAtStart);

  // Records the picture pixel under a stage position in the stroke, with its feedback.
  void storeMouseDot(int ox, int oy);
  void clearMouseRecord();
  // The stroke's marks over a picture drawn afresh while it is drawn: the markers of the press,
  // the pen's trail, or the sites the gum takes.
  void redrawMarks(const std::unordered_set<const Site*>& erased);

  // A photo came in at this photo-to-screen scale.
  void photoTaken(double scale, int width, int height);
  // Back to the pen, the canvas at rest.
  void restart();
  void resetCanvasTransform();

  void showPen();
  void stopPenGumIconAnimationLoop();
  void stepShowPen();
  void stepShowGum();

  void onTransformGestureBegan(const TransformGestureEvent& e);
  void onTransformGestureChanged(const TransformGestureEvent& e);
  void onTransformGestureEnded(const TransformGestureEvent& e);

  // The two-finger recogniser over the whole stage.
  TransformGestureRecognizer& transformGesture() const { return *_transformGesture; }
  bool isGum() const { return _isGum != 0; }
  // A press on the canvas is down and not yet released or taken by a gesture.
  bool pressed() const { return _penPressed != 0; }
  bool isGesture() const { return _isGesture; }
  const std::vector<Dot>& mouseRecord() const { return _mouseRecord; }
  PenCursor& penCursor() const { return *_penCursor; }
  GumCursor& gumCursor() const { return *_gumCursor; }

 private:
  // n: the site count at the start of the frame.
  void stepTrail(uint32_t n);
  void stepRecovery();
  void keepScreenCentreOnCanvas();
  // The canvas's scale at rest: 1 on the screen size the photo was taken in at.
  double canvasFit() const;
  static void fadeCursorOut(DisplayObject& cursor);

  CanvasHost& _host;
  Dizor& _dizor;
  Bitmap& _canvas;
  const DisplayObject& _space;
  MovieClip& _penToggle;
  DisplayObjectContainer& _ui;
  ToolTipModule& _toolTips;

  std::unique_ptr<TransformGestureRecognizer> _transformGesture;
  std::shared_ptr<GumCursor> _gumCursor;
  std::shared_ptr<PenCursor> _penCursor;
  bool _isGesture = false;
  int _penPressed = 0;
  std::vector<Dot> _mouseRecord;
  int _isGum = 0;
  double _bPenToggleFrame = 1;
  // The last stage pixel the stroke sampled.
  int _mx0 = 0;
  int _my0 = 0;
  int _uiFadeDelayCount = 0;
  // The photo-to-screen scale the engine took the photo in at; 0 before the first photo.
  double _photoScale = 0;
  int _photoWidth = 0;
  int _photoHeight = 0;
};

}  // namespace vexelon
