#pragma once

#include <cstdint>
#include <vector>

#include "platform/sdl/PointerMapping.h"
#include "platform/sdl/PointerPhase.h"

union SDL_Event;

namespace vexelon {

class Stage;
class Window;

// Turns the platform's input events into the stage's pointer and the window's input callbacks.
// One pointer at a time is the primary touch: the left mouse button, or the first finger put
// down while nothing holds it. The stage has the primary touch's press, move or release first,
// then the touch callback, which hears every finger and the left button alike (the button as
// TouchInput::MOUSE_DEVICE). Mouse events the platform makes up from fingers are dropped, since
// the fingers themselves arrive too.
//
// The primary touch's press is held for the frame it arrived in: a release that comes in the
// same frame (a touchpad's tap-to-click sends both at once) waits for the next one, with every
// input event after it, so that the frame sees the pointer down as it would a finger's tap.
class EventTranslator {
 public:
  EventTranslator(Window& window, Stage& stage);
  ~EventTranslator();
  EventTranslator(const EventTranslator&) = delete;
  EventTranslator& operator=(const EventTranslator&) = delete;

  void setMapping(const PointerMapping& mapping) { _mapping = mapping; }
  // Call before the events of each frame: hands on what the last frame held back.
  void nextFrame();
  // False when the event is not input and the window should handle it.
  bool handle(const SDL_Event& e);

 private:
  enum class Holder { None, Mouse, Finger };

  static bool isInput(const SDL_Event& e);
  bool releasesThisFramesPress(const SDL_Event& e) const;
  void translate(const SDL_Event& e);
  void mouseButton(const SDL_Event& e, bool down);
  void mouseMotion(const SDL_Event& e);
  void mouseTouch(Point p, PointerPhase phase);
  void finger(const SDL_Event& e);
  void key(const SDL_Event& e, bool down);

  Window& _window;
  Stage& _stage;
  PointerMapping _mapping;
  Holder _holder = Holder::None;
  int64_t _fingerDevice = 0;
  int64_t _finger = 0;
  bool _middleDown = false;
  bool _rightDown = false;
  // The primary touch went down in this frame.
  bool _pressedThisFrame = false;
  // Input waiting for the next frame, in order.
  std::vector<SDL_Event> _held;
};

}  // namespace vexelon
