/*
 * Turns SDL input events into calls on the stage and the window's handlers. Events enter through
 * handle(), which either translates them at once or queues them in _held; nextFrame() must run
 * once a frame to replay the queue. The queue keeps a press and its release out of the same frame,
 * so that code looking once a frame sees the press. _holder records whether the mouse or one
 * finger owns the stage's single pointer, and the other cannot take it until release.
 */
#include "platform/sdl/EventTranslator.h"

#include <SDL.h>

#include "platform/display/Stage.h"
#include "platform/sdl/Window.h"

namespace vexelon {

EventTranslator::EventTranslator(Window& window, Stage& stage) : _window(window), _stage(stage) {}

// Drop events own a string allocated by SDL; those still queued never reached translate(), which
// would have freed it.
EventTranslator::~EventTranslator() {
  for (const SDL_Event& e : _held) {
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
  }
}

void EventTranslator::nextFrame() {
  _pressedThisFrame = false;
  // The queue is emptied before the replay because handle() may fill it again, and would queue
  // everything if it were not empty.
  std::vector<SDL_Event> held;
  held.swap(_held);
  // A second tap in the same frame is held back once more, with what follows it.
  for (const SDL_Event& e : held) handle(e);
}

bool EventTranslator::isInput(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      return true;
    default:
      return false;
  }
}

// True means the event was taken, even if it is only queued or leads to no call; a drop's string
// then belongs to this class.
bool EventTranslator::handle(const SDL_Event& e) {
  if (!isInput(e)) return false;
  // Once one event waits, all later input waits behind it, so the order is kept.
  if (!_held.empty() || releasesThisFramesPress(e)) {
    _held.push_back(e);
  } else {
    translate(e);
  }
  return true;
}

// Only the release of the pointer that holds the stage counts; other fingers and the middle and
// right buttons are not delayed by it.
bool EventTranslator::releasesThisFramesPress(const SDL_Event& e) const {
  if (!_pressedThisFrame) return false;
  if (e.type == SDL_MOUSEBUTTONUP) {
    return e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT &&
           _holder == Holder::Mouse;
  }
  if (e.type == SDL_FINGERUP) {
    return _holder == Holder::Finger && e.tfinger.touchId == _fingerDevice &&
           e.tfinger.fingerId == _finger;
  }
  return false;
}

void EventTranslator::translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also makes mouse events out of touches; they are dropped here, as the finger events
      // already report the same touch.
      if (e.button.which != SDL_TOUCH_MOUSEID) mouseButton(e, e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) mouseMotion(e);
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID && _window.onWheel) {
        const Point p = _mapping.fromWindow(e.wheel.mouseX, e.wheel.mouseY);
        // A flipped wheel reports its amounts reversed, so -1 brings them back to the usual
        // direction.
        const double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        _window.onWheel({p.x, p.y, sign * e.wheel.preciseX, sign * e.wheel.preciseY});
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      finger(e);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(e, e.type == SDL_KEYDOWN);
      break;
    case SDL_DROPFILE:
      if (e.drop.file != nullptr) {
        // The path is copied so that SDL's string can be freed before the handler runs, and also
        // when there is no handler.
        const std::string path = e.drop.file;
        SDL_free(e.drop.file);
        if (_window.onDrop) _window.onDrop(path);
      }
      break;
    case SDL_DROPTEXT:
      // Dropped text is not used, but its string must still be freed.
      SDL_free(e.drop.file);
      break;
    default:
      break;
  }
}

void EventTranslator::mouseButton(const SDL_Event& e, bool down) {
  const Point p = _mapping.fromWindow(e.button.x, e.button.y);
  const PointerPhase phase = down ? PointerPhase::Down : PointerPhase::Up;
  switch (e.button.button) {
    case SDL_BUTTON_LEFT:
      // A press while a finger holds the stage is ignored altogether, and so is its release, since
      // _holder is then not Mouse.
      if (down && _holder == Holder::None) {
        _holder = Holder::Mouse;
        _pressedThisFrame = true;
        _stage.pointerDown(p.x, p.y);
        mouseTouch(p, phase);
      } else if (!down && _holder == Holder::Mouse) {
        _holder = Holder::None;
        _stage.pointerUp(p.x, p.y);
        mouseTouch(p, phase);
      }
      break;
    case SDL_BUTTON_MIDDLE:
      // A repeated press or release without a change of state is dropped, so the handler sees the
      // two alternate.
      if (_middleDown == down) break;
      _middleDown = down;
      if (_window.onDrag) _window.onDrag({DragInput::Button::Middle, phase, p.x, p.y});
      break;
    case SDL_BUTTON_RIGHT:
      if (_rightDown == down) break;
      _rightDown = down;
      if (_window.onDrag) _window.onDrag({DragInput::Button::Right, phase, p.x, p.y});
      break;
    default:
      break;
  }
}

void EventTranslator::mouseMotion(const SDL_Event& e) {
  const Point p = _mapping.fromWindow(e.motion.x, e.motion.y);
  // Without a button held the pointer still follows the mouse; while a finger holds the stage it
  // must not be pulled away.
  if (_holder != Holder::Finger) _stage.pointerMove(p.x, p.y);
  if (_holder == Holder::Mouse) mouseTouch(p, PointerPhase::Move);
  if (!_window.onDrag) return;
  if (_middleDown) _window.onDrag({DragInput::Button::Middle, PointerPhase::Move, p.x, p.y});
  if (_rightDown) _window.onDrag({DragInput::Button::Right, PointerPhase::Move, p.x, p.y});
}

void EventTranslator::mouseTouch(Point p, PointerPhase phase) {
  if (_window.onTouch) _window.onTouch({TouchInput::MOUSE_DEVICE, 0, p.x, p.y, phase});
}

void EventTranslator::finger(const SDL_Event& e) {
  const SDL_TouchFingerEvent& f = e.tfinger;
  const Point p = _mapping.fromFraction(f.x, f.y);
  const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                             : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                      : PointerPhase::Move;
  // Both ids are compared, since a finger id alone need not be unique across touch devices.
  const bool primary =
      _holder == Holder::Finger && f.touchId == _fingerDevice && f.fingerId == _finger;
  if (phase == PointerPhase::Down && _holder == Holder::None) {
    _holder = Holder::Finger;
    _fingerDevice = f.touchId;
    _finger = f.fingerId;
    _pressedThisFrame = true;
    _stage.pointerDown(p.x, p.y);
  } else if (primary && phase == PointerPhase::Move) {
    _stage.pointerMove(p.x, p.y);
  } else if (primary && phase == PointerPhase::Up) {
    _holder = Holder::None;
    _stage.pointerUp(p.x, p.y);
  }
  // Every finger is reported here, primary or not. When the primary lifts, fingers still down do
  // not take over the stage; the next new press does.
  if (_window.onTouch) _window.onTouch({f.touchId, f.fingerId, p.x, p.y, phase});
}

void EventTranslator::key(const SDL_Event& e, bool down) {
  const SDL_Keysym& k = e.key.keysym;
  // The back key's release is swallowed too, so onKey never sees half of a pair.
  if (k.scancode == SDL_SCANCODE_AC_BACK || k.sym == SDLK_AC_BACK) {
    if (down) _window.quit();
    return;
  }
  if (k.sym == SDLK_F11) {
    // Auto-repeat is ignored, or holding the key would switch back and forth.
    if (down && e.key.repeat == 0) _window.toggleFullScreen();
    return;
  }
  if (_window.onKey) {
    _window.onKey({k.sym, SDL_GetKeyName(k.sym), down, e.key.repeat != 0, (k.mod & KMOD_CTRL) != 0,
                   (k.mod & KMOD_SHIFT) != 0, (k.mod & KMOD_ALT) != 0});
  }
}

}  // namespace vexelon
