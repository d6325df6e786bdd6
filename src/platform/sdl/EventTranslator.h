#pragma once

#include <cstdint>

#include "platform/sdl/PointerMapping.h"

union SDL_Event;

namespace vexelon {

class Stage;
class Window;

// Turns the platform's input events into the stage's pointer and the window's input callbacks.
// One pointer at a time is the primary touch: the left mouse button, or the first finger put
// down while nothing holds it. Mouse events the platform makes up from fingers are dropped,
// since the fingers themselves arrive too.
class EventTranslator {
 public:
  EventTranslator(Window& window, Stage& stage) : _window(window), _stage(stage) {}

  void setMapping(const PointerMapping& mapping) { _mapping = mapping; }
  // False when the event is not input and the window should handle it.
  bool handle(const SDL_Event& e);

 private:
  enum class Holder { None, Mouse, Finger };

  void mouseButton(const SDL_Event& e, bool down);
  void mouseMotion(const SDL_Event& e);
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
};

}  // namespace vexelon
