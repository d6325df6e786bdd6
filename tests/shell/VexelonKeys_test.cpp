/*
 * Sends key names to the app's onKey and checks that they act as a press on the matching control
 * would, and are refused when it would be. Effects are read straight after the key, without
 * running a frame, from the UI state, the visibility of controls and the editor. Between keys
 * waitIdle lets the guards run out, as a key sent earlier would be ignored. The help panel is
 * tested apart, because while it is open it takes the next key or press for itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/gesture/TransformGestureRecognizer.h"
#include "support/ShellHarness.h"
#include "ui/ActivityIndicator.h"

namespace vexelon::testing {
namespace {

class VexelonKeys : public ShellTest {
 protected:
  // Waits for both the touch guard and the slot for a delayed function, since either one still
  // counting would make the next key fail.
  void waitIdle() {
    while (access().touchDelay() != 0 || access().delayedFuncDelay() != 0) frames(1);
    frames(32);  // and the panels' moves
  }
  MovieClip& generator(const char* name) {
    return *_app->bGeneratorPanel->getChild<MovieClip>(name);
  }
};

TEST_F(VexelonKeys, KeysPressTheirControlsThroughTheSameGuards) {
  launchEditor();
  VexelonTestAccess a = access();
  // The order matters, as each row starts from the state the last one left: S opens the style
  // panel for the four keys after it, Escape closes it, and G opens the generator panel for the
  // digits.
  const struct {
    const char* key;
    std::function<bool()> acted;
  } keys[] = {
      {"S", [&] { return _app->uiState() == 1; }},
      {"Right", [&] { return !style().plus->visible(); }},
      {"Left", [&] { return !style().minus->visible(); }},
      {"m", [&] { return !style().mix->visible(); }},
      {"O", [&] { return !style().outline->visible(); }},
      {"Escape", [&] { return _app->uiState() == 0; }},
      {"G", [&] { return _app->uiState() == 2; }},
      {"9", [&] { return !generator("b_density").visible(); }},
      {"Keypad 4", [&] { return !generator("bm_isolines").visible(); }},
      {"Escape", [&] { return _app->uiState() == 0; }},
      {"P", [&] { return editor().isGum(); }},
      {"C", [&] { return a.clearConfirmTimeOut() > 0; }},  // many sites: it asks first
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    // Rules out a condition that already held before the key.
    EXPECT_FALSE(k.acted());
    _app->onKey(k.key);
    EXPECT_TRUE(k.acted());
    waitIdle();
  }

  // Refused exactly when a press would be: here, while the slot counts down.
  const uint32_t sites = _app->dizor().numSites();
  ASSERT_GT(sites, 8u);
  int ran = 0;
  // Fills the slot, and no frame runs before the keys are sent, so all five meet it still
  // counting.
  _app->delayFunc([&ran] { ++ran; });
  for (const char* key : {"S", "G", "P", "C", "Escape"}) _app->onKey(key);
  EXPECT_EQ(_app->uiState(), 0);
  // Still gum from the P row above; an accepted P would have switched it back.
  EXPECT_TRUE(editor().isGum());
  EXPECT_EQ(_app->dizor().numSites(), sites);
  waitIdle();
  // The refused keys neither replaced the waiting function nor made it run twice.
  EXPECT_EQ(ran, 1);
  // Digits only while the generator panel is open; a finger on the canvas holds every key.
  _app->onKey("1");
  EXPECT_TRUE(generator("bm_canny_edges").visible());
  EXPECT_EQ(access().delayedFuncDelay(), 0);
  _stage->pointerDown(320, 240);
  _app->transformGesture().touch(1, 320, 240, TouchPhase::Down);
  _app->onKey("S");
  EXPECT_EQ(_app->uiState(), 0);
  _stage->pointerUp(320, 240);
  _app->transformGesture().touch(1, 320, 240, TouchPhase::Up);
}

TEST_F(VexelonKeys, HelpListsTheKeysAndAnyKeyOrPressClosesIt) {
  launchEditor();
  // The baseline that shows the panel is really taken off the stage, not just forgotten.
  const int onStage = _stage->numChildren();
  for (const char* opener : {"F1", "?"}) {
    SCOPED_TRACE(opener);
    _app->onKey(opener);
    KeyHelpPanel* help = access().keyHelp();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(_stage->getChildIndex(*help), _stage->numChildren() - 1);
    for (const char* key : {"G ", "S ", "P ", "C ", "Right / Left", "M ", "O ", "1 - 9", "Escape",
                            "Ctrl+Z ", "two-finger tap", "Ctrl+Y ", "Ctrl+Shift+Z",
                            "three-finger tap", "0 ", "double click", "Ctrl + / - ", "Space "}) {
      EXPECT_NE(help->text().find(key), std::string::npos) << key;
    }
    // The key that closes it does nothing else.
    _app->onKey("G");
    // G would otherwise open the generator panel, so state 0 and an unstarted touch guard show
    // that the key was swallowed.
    EXPECT_EQ(access().keyHelp(), nullptr);
    EXPECT_EQ(_stage->numChildren(), onStage);
    EXPECT_EQ(_app->uiState(), 0);
    EXPECT_EQ(access().touchDelay(), 0);
  }
  // A press closes it, and the canvas does not see it.
  _app->onKey("F1");
  ASSERT_NE(access().keyHelp(), nullptr);
  _stage->pointerDown(320, 240);
  // Closed by the press itself, before the pointer is lifted.
  EXPECT_EQ(access().keyHelp(), nullptr);
  EXPECT_EQ(_stage->numChildren(), onStage);
  EXPECT_FALSE(editor().pressed());
  _stage->pointerUp(320, 240);
}

}  // namespace
}  // namespace vexelon::testing
