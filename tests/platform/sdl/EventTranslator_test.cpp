/*
 * Checks how queued SDL events become stage events and callbacks. The helpers push made-up mouse,
 * finger and key events into SDL's queue, and processEvents handles them as one frame would. The
 * stage sees a single primary touch, which is the left mouse button or the first finger, while
 * onTouch, onDrag, onKey, onWheel and onDrop get the details. Timing matters throughout: a release
 * that arrives in the same frame as its press is held until the next call, together with all that
 * follows it, so several tests call processEvents twice.
 */
#include "platform/sdl/EventTranslator.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowTestFixture.h"

namespace vexelon {
namespace {

// Synthetic platform events, as a mouse, a touch screen or a keyboard would send them.
void push(SDL_Event e) {
  // SDL returns 1 only if the event was queued; 0 means that a filter dropped it, and a negative
  // value is an error.
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// which names the sending device: 0 is the plain mouse of these tests, and SDL_TOUCH_MOUSEID marks
// the mouse that SDL derives from fingers.
void pushButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.which = which;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  push(e);
}

void pushMotion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  push(e);
}

// fx and fy are fractions of the window from 0 to 1, unlike the mouse helpers, which take pixels.
// All fingers belong to one touch device, so only the finger id tells them apart.
void pushFinger(Uint32 type, SDL_FingerID finger, float fx, float fy) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = fx;
  e.tfinger.y = fy;
  push(e);
}

void pushKey(bool down, SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
             Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  push(e);
}

// A window whose stage holds one button covering its left half; the button counts its presses,
// releases and clicks and where they happened.
class WindowInput : public testing::OffscreenWindowTest {
 protected:
  void SetUp() override {
    OffscreenWindowTest::SetUp();
    // A skip in the base only returns from the base's own SetUp, so it has to be asked for here
    // before the stage is used.
    if (IsSkipped()) return;
    button = std::make_shared<DisplayObjectContainer>();
    auto art = std::make_shared<Shape>();
    // The container draws nothing itself; this filled shape is what a press can hit. The finger
    // positions expected below imply a stage of 96 by 64, so it covers x from 0 to 48.
    art->graphics().beginFill(0x000000, 1);
    art->graphics().moveTo(0, 0);
    art->graphics().lineTo(WIDTH / 2.0, 0);
    art->graphics().lineTo(WIDTH / 2.0, HEIGHT);
    art->graphics().lineTo(0, HEIGHT);
    art->graphics().endFill();
    button->addChild(art);
    stage->addChild(button);
    for (const char* type : {Event::MOUSE_DOWN, Event::MOUSE_UP, Event::CLICK}) {
      // Entries read type@x,y in whole stage pixels, for example click@11,13, so one comparison
      // checks kind, place and order together.
      button->addEventListener(type, [this](Event& e) {
        log.push_back(e.type() + "@" + std::to_string(static_cast<int>(e.stageX())) + "," +
                      std::to_string(static_cast<int>(e.stageY())));
      });
    }
  }

  std::shared_ptr<DisplayObjectContainer> button;
  std::vector<std::string> log;
};

TEST_F(WindowInput, LeftButtonAndFirstFingerAreThePrimaryTouch) {
  pushMotion(10, 12);
  pushButton(true, 10, 12);
  pushButton(false, 11, 13);
  window->processEvents();
  window->processEvents();  // the release of a press of the same frame comes a frame later
  EXPECT_EQ(log, (std::vector<std::string>{"mouseDown@10,12", "mouseUp@11,13", "click@11,13"}));

  // A finger lands at a quarter of the window, in stage pixels.
  log.clear();
  std::vector<TouchInput> touches;
  window->onTouch = [&](const TouchInput& t) { touches.push_back(t); };
  // A quarter of 96 is 24 and half of 64 is 32, the place expected for the press.
  pushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  // A second finger while the first is down does not press again.
  pushFinger(SDL_FINGERDOWN, 8, 0.3f, 0.5f);
  // The first finger moves to 0.125 * 96 = 12 and 0.25 * 64 = 16. The click has to be reported
  // there, and not where the finger landed.
  pushFinger(SDL_FINGERMOTION, 7, 0.125f, 0.25f);
  // The second finger lifts first, which must not release the press that the first one still
  // holds.
  pushFinger(SDL_FINGERUP, 8, 0.3f, 0.5f);
  pushFinger(SDL_FINGERUP, 7, 0.125f, 0.25f);
  window->processEvents();
  window->processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"mouseDown@24,32", "mouseUp@12,16", "click@12,16"}));
  EXPECT_DOUBLE_EQ(stage->mouseX(), 12);
  // The callback gets all five finger events; only the stage leaves out the second finger.
  ASSERT_EQ(touches.size(), 5u);
  EXPECT_EQ(touches[1].id, 8);
  EXPECT_EQ(touches[2].phase, PointerPhase::Move);
  EXPECT_DOUBLE_EQ(touches[2].x, 12);
  EXPECT_DOUBLE_EQ(touches[2].y, 16);
  EXPECT_EQ(touches[4].phase, PointerPhase::Up);
}

// The left button reaches the touch callback as a finger of a device no screen has, after the
// stage had it; hovering, the other buttons and the mouse SDL makes up from fingers do not.
TEST_F(WindowInput, TheLeftButtonIsAFingerOfItsOwn) {
  std::vector<TouchInput> touches;
  std::vector<std::string> order;
  window->onTouch = [&](const TouchInput& t) {
    touches.push_back(t);
    order.push_back("touch");
  };
  stage->addEventListener(Event::MOUSE_DOWN, [&](Event&) { order.push_back("stage"); });
  stage->addEventListener(Event::MOUSE_UP, [&](Event&) { order.push_back("stage"); });
  pushMotion(5, 6);
  pushButton(true, 5, 6, SDL_BUTTON_RIGHT);
  pushButton(false, 5, 6, SDL_BUTTON_RIGHT);
  pushButton(true, 10, 12);
  // Ends the frame with the button still down, so the release below belongs to a later frame and
  // is not held back.
  window->processEvents();
  pushMotion(40, 20);
  pushMotion(40, 20, SDL_TOUCH_MOUSEID);
  pushButton(false, 44, 22);
  pushMotion(50, 30);
  pushFinger(SDL_FINGERDOWN, 9, 0.25f, 0.5f);
  window->processEvents();

  // The press gives stage and touch, and the move gives touch alone because the stage has no
  // listener for moves here. The release and the finger's landing give stage and touch again.
  EXPECT_EQ(order, (std::vector<std::string>{"stage", "touch", "touch", "stage", "touch", "stage",
                                             "touch"}));
  ASSERT_EQ(touches.size(), 4u);
  const PointerPhase phases[] = {PointerPhase::Down, PointerPhase::Move, PointerPhase::Up,
                                 PointerPhase::Down};
  const Point at[] = {{10, 12}, {40, 20}, {44, 22}, {24, 32}};
  for (size_t i = 0; i < touches.size(); ++i) {
    SCOPED_TRACE(i);
    // The first three are the mouse's down, move and up; the fourth is the real finger.
    EXPECT_EQ(touches[i].isMouse(), i < 3);
    EXPECT_EQ(touches[i].phase, phases[i]);
    EXPECT_DOUBLE_EQ(touches[i].x, at[i].x);
    EXPECT_DOUBLE_EQ(touches[i].y, at[i].y);
  }
  EXPECT_EQ(touches[0].device, TouchInput::MOUSE_DEVICE);
  // Press and release carry the same id, so that a callback can pair them.
  EXPECT_EQ(touches[0].id, touches[2].id);
}

TEST_F(WindowInput, MouseEventsMadeUpFromFingersAreNotHandledTwice) {
  // What a touch screen sends for one tap: the finger, and the mouse SDL derives from it.
  pushFinger(SDL_FINGERDOWN, 3, 0.25f, 0.5f);
  pushMotion(24, 32, SDL_TOUCH_MOUSEID);
  pushButton(true, 24, 32, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  pushButton(false, 24, 32, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  pushFinger(SDL_FINGERUP, 3, 0.25f, 0.5f);
  // Two frames, because the lift came in with the press and is held back. The queue describes the
  // tap twice, yet the button may count it once.
  window->processEvents();
  window->processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"mouseDown@24,32", "mouseUp@24,32", "click@24,32"}));

  // Alone, they do nothing at all.
  log.clear();
  pushMotion(70, 10, SDL_TOUCH_MOUSEID);
  pushButton(true, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  pushButton(false, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  window->processEvents();
  EXPECT_TRUE(log.empty());
  // The pointer stays where the finger left it, at 24, and follows neither 70 nor 10.
  EXPECT_DOUBLE_EQ(stage->mouseX(), 24);
}

// A tap whose press and release arrive together would otherwise be over before a frame could show
// it pressed. So the release waits for the next processEvents, and later events queue up behind it
// to keep their order. Each case lists the arrivals and the expected log frame by frame.
TEST_F(WindowInput, APressIsHeldForTheFrameItCameInWithEverythingAfterItsRelease) {
  // Each case: what arrives before each frame, and what the stage and the callbacks get then.
  struct Case {
    const char* what;
    std::vector<std::function<void()>> arrivals;
    std::vector<std::vector<std::string>> seen;
    // The stage's pointer after the first frame; the mouse cases press at 10, and the finger case
    // sets 24.
    double downX = 10;
  };
  // A frame in which nothing new arrives, so that only held events can show up.
  const auto nothing = [] {};
  const Case cases[] = {
      {"a touchpad's tap",
       {[] {
          pushMotion(10, 12);
          pushButton(true, 10, 12);
          pushButton(false, 10, 12);
        },
        nothing, nothing},
       {{"mouseDown@10,12", "touch down"}, {"mouseUp@10,12", "click@10,12", "touch up"}, {}}},
      {"two taps in one frame",
       {[] {
          // The second tap waits behind the first release, and then its own release is held in
          // turn, so two taps take three frames.
          pushButton(true, 10, 12);
          pushButton(false, 10, 12);
          pushButton(true, 20, 30);
          pushButton(false, 20, 30);
        },
        nothing, nothing},
       {{"mouseDown@10,12", "touch down"},
        {"mouseUp@10,12", "click@10,12", "touch up", "mouseDown@20,30", "touch down"},
        {"mouseUp@20,30", "click@20,30", "touch up"}}},
      {"a finger's tap: its lift still reaches the stage before the touch callback",
       {[] {
          pushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
          pushFinger(SDL_FINGERUP, 7, 0.25f, 0.5f);
        },
        nothing},
       {{"mouseDown@24,32", "touch down"}, {"mouseUp@24,32", "click@24,32", "touch up"}},
       24},
      {"what comes after the release waits behind it, and comes before the next frame's",
       {[] {
          // In the first frame the pointer has to stay at 10, although a move to 40 is already
          // queued: the move waits behind the release. In the second, key A comes before key B,
          // which arrived later. The move leaves no entry, as no button is down by then.
          pushButton(true, 10, 12);
          pushButton(false, 10, 12);
          pushKey(true, SDLK_a, SDL_SCANCODE_A);
          pushMotion(40, 50);
        },
        [] { pushKey(true, SDLK_b, SDL_SCANCODE_B); }},
       {{"mouseDown@10,12", "touch down"},
        {"mouseUp@10,12", "click@10,12", "touch up", "key A", "key B"}}},
      {"a release in a later frame, and the other buttons, go at once",
       {[] { pushButton(true, 10, 12); },
        [] {
          // The press belongs to the frame before, so this release is not held. The right button's
          // press and release both pass in one frame, since the stage is not pressed by them.
          pushButton(false, 10, 12);
          pushButton(true, 20, 30, SDL_BUTTON_RIGHT);
          pushButton(false, 20, 30, SDL_BUTTON_RIGHT);
        }},
       {{"mouseDown@10,12", "touch down"},
        {"mouseUp@10,12", "click@10,12", "touch up", "drag down", "drag up"}}},
  };
  // Any phase but Up is logged as down; no case moves the pointer while a button or finger is
  // held.
  window->onTouch = [this](const TouchInput& t) {
    log.push_back(t.phase == PointerPhase::Up ? "touch up" : "touch down");
  };
  window->onKey = [this](const KeyInput& k) { log.push_back("key " + k.name); };
  window->onDrag = [this](const DragInput& d) {
    log.push_back(d.phase == PointerPhase::Up ? "drag up" : "drag down");
  };
  // The cases share one window, so each has to end with nothing pressed and nothing waiting, or
  // the next would start with leftovers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t frame = 0; frame < c.arrivals.size(); ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame + 1));
      // Cleared before each frame, so an event that comes a frame early or late is noticed.
      log.clear();
      c.arrivals[frame]();
      window->processEvents();
      EXPECT_EQ(log, c.seen[frame]);
      // The first frame sees the pointer where it went down.
      if (frame == 0) {
        EXPECT_DOUBLE_EQ(stage->mouseX(), c.downX);
      }
    }
  }
}

TEST_F(WindowInput, KeysCarryTheModifiersHeldWithThem) {
  std::vector<KeyInput> keys;
  window->onKey = [&](const KeyInput& k) { keys.push_back(k); };
  // Left and right keys count alike, and Caps Lock and Num Lock must not pass for modifiers.
  const struct {
    Uint16 mod;
    bool ctrl, shift, alt;
  } cases[] = {{KMOD_NONE, false, false, false},
               {KMOD_LCTRL, true, false, false},
               {KMOD_RCTRL | KMOD_LSHIFT, true, true, false},
               {KMOD_RSHIFT | KMOD_CAPS, false, true, false},
               {KMOD_LALT | KMOD_NUM, false, false, true}};
  // All five are queued before the first is handled, so each result has to take its modifiers from
  // its own event and not from the keyboard's state at that moment.
  for (const auto& c : cases) pushKey(true, SDLK_z, SDL_SCANCODE_Z, c.mod);
  window->processEvents();
  ASSERT_EQ(keys.size(), std::size(cases));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].name, "Z");
    EXPECT_EQ(keys[i].ctrl, cases[i].ctrl);
    EXPECT_EQ(keys[i].shift, cases[i].shift);
    EXPECT_EQ(keys[i].alt, cases[i].alt);
  }
}

TEST_F(WindowInput, WheelDragsKeysAndDropsGoToTheirCallbacks) {
  std::vector<WheelInput> wheels;
  std::vector<DragInput> drags;
  std::vector<KeyInput> keys;
  std::vector<std::string> drops;
  window->onWheel = [&](const WheelInput& w) { wheels.push_back(w); };
  window->onDrag = [&](const DragInput& d) { drags.push_back(d); };
  window->onKey = [&](const KeyInput& k) { keys.push_back(k); };
  window->onDrop = [&](const std::string& p) { drops.push_back(p); };

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The precise and the whole step differ on purpose: the expected -1.5 shows that the fraction is
  // used and that the flipped direction turns the sign.
  wheel.wheel.preciseY = 1.5f;
  wheel.wheel.y = 1;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  wheel.wheel.mouseX = 30;
  wheel.wheel.mouseY = 20;
  push(wheel);
  pushButton(true, 70, 10, SDL_BUTTON_RIGHT);
  // With the right button down, a move arrives as a drag in phase Move.
  pushMotion(75, 12);
  pushButton(false, 80, 14, SDL_BUTTON_RIGHT);
  pushKey(true, SDLK_a, SDL_SCANCODE_A);
  pushKey(false, SDLK_a, SDL_SCANCODE_A);
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // SDL leaves freeing this name to whoever handles the event, so it has to come from SDL's own
  // allocator and cannot be a literal.
  drop.drop.file = SDL_strdup("/tmp/some photo.jpg");
  push(drop);
  window->processEvents();

  ASSERT_EQ(wheels.size(), 1u);
  EXPECT_DOUBLE_EQ(wheels[0].dy, -1.5);  // "natural" scrolling undone
  EXPECT_DOUBLE_EQ(wheels[0].x, 30);
  EXPECT_DOUBLE_EQ(wheels[0].y, 20);
  ASSERT_EQ(drags.size(), 3u);
  EXPECT_EQ(drags[0].button, DragInput::Button::Right);
  EXPECT_EQ(drags[0].phase, PointerPhase::Down);
  EXPECT_EQ(drags[1].phase, PointerPhase::Move);
  EXPECT_DOUBLE_EQ(drags[1].x, 75);
  EXPECT_EQ(drags[2].phase, PointerPhase::Up);
  // The right button is no press on the stage.
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(keys.size(), 2u);
  // The code is SDL's keycode, a lower-case letter, while the name is the upper-case one.
  EXPECT_EQ(keys[0].code, 'a');
  EXPECT_EQ(keys[0].name, "A");
  EXPECT_TRUE(keys[0].down);
  EXPECT_FALSE(keys[1].down);
  EXPECT_EQ(drops, (std::vector<std::string>{"/tmp/some photo.jpg"}));
}

TEST_F(WindowInput, BackKeyAndClosingQuitAtOnce) {
  struct Case {
    const char* what;
    SDL_Event quit;
  };
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  back.key.keysym.sym = SDLK_AC_BACK;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // A window event names its window, so the id has to be this one's for the close to count.
  close.window.windowID = window->platformId();
  SDL_Event appQuit{};
  appQuit.type = SDL_QUIT;
  for (const Case& c : {Case{"back key", back}, Case{"close", close}, Case{"quit", appQuit}}) {
    // Each way of quitting gets a new window, because the one before has already stopped running.
    // The old one is destroyed before SetUp makes the next.
    window.reset();
    SetUp();
    int frames = 0;
    int keys = 0;
    window->onFrame = [&](double) { ++frames; };
    window->onKey = [&](const KeyInput&) { ++keys; };
    push(c.quit);
    // Queued behind the quit, to show that handling stops there and does not go on to the end of
    // the queue.
    pushKey(true, SDLK_b);
    Status st = window->step(1.0 / 64);
    // Being asked to quit is no error: step succeeds, and running tells the caller to stop.
    EXPECT_TRUE(st);
    EXPECT_FALSE(window->running()) << c.what;
    EXPECT_EQ(frames, 0) << c.what;
    EXPECT_EQ(keys, 0) << c.what << ": events after it are not handled";
    EXPECT_EQ(window->stats().frames, 0u) << c.what;
    // The queue belongs to SDL and outlives the window, so the key press left in it would
    // otherwise reach the next window.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(WindowInput, F11SwitchesFullScreenAndOnlyThenIsItReasserted) {
  EXPECT_FALSE(window->fullScreen());
  window->requestFullScreen();
  EXPECT_FALSE(window->showingFullScreen()) << "a request the user did not make is a no-op";

  pushKey(true, SDLK_F11, SDL_SCANCODE_F11);
  pushKey(false, SDLK_F11, SDL_SCANCODE_F11);
  window->processEvents();
  // fullScreen is what the user chose with F11, and showingFullScreen is what the window does at
  // the moment. The direct SDL call below changes only the window, not the choice.
  EXPECT_TRUE(window->fullScreen());
  EXPECT_TRUE(window->showingFullScreen());
  // The desktop took it away; the app's periodic request brings it back.
  SDL_SetWindowFullscreen(SDL_GetWindowFromID(window->platformId()), 0);
  window->requestFullScreen();
  EXPECT_TRUE(window->showingFullScreen());

  pushKey(true, SDLK_F11, SDL_SCANCODE_F11);
  window->processEvents();
  EXPECT_FALSE(window->fullScreen());
  EXPECT_FALSE(window->showingFullScreen());
  // The user has left full screen, so the app's request is a no-op again, as it was at the start.
  window->requestFullScreen();
  EXPECT_FALSE(window->showingFullScreen());
}

}  // namespace
}  // namespace vexelon
