#pragma once

namespace vexelon {

class DisplayObject;
class MovieClip;

// What the guided introduction drives in the application around it: the interface states, the
// controls' animations and the buttons its cards point at. The shell implements it.
class IntroHost {
 public:
  // The interface states the cards move through, in the shell's own codes.
  static constexpr int UI_STATE_HIDE_ALL = -1;
  static constexpr int UI_STATE_SHOW_ALL_COLLAPSED = 0;
  static constexpr int UI_STATE_SHOW_RENDERING_STYLE_PANEL = 1;
  static constexpr int UI_STATE_SHOW_GENERATOR_PANEL = 2;
  static constexpr int UI_STATE_FOCUS_PEN_GUM = 3;
  static constexpr int UI_STATE_FOCUS_TL = 4;
  // Sent to events() while something covers the introduction, and when it is uncovered again.
  static constexpr const char* PAUSE_TUTORIAL = "pause_tutorial";
  static constexpr const char* RESUME_TUTORIAL = "resume_tutorial";

  enum class Button { Share, PenToggle, RenderStyles, Clear, Generator };

  virtual ~IntroHost() = default;

  virtual void setUIState(int state) = 0;
  virtual void startLoadCaptureImageButtonsYoyo() = 0;
  virtual void stopLoadCaptureImageButtonsYoyo() = 0;
  virtual void clearButtonBgPlay() = 0;
  virtual void clearButtonBgStop() = 0;
  virtual void showPen() = 0;
  virtual void stopPenGumIconAnimationLoop() = 0;
  virtual void stepShowPen() = 0;
  virtual void stepShowGum() = 0;
  // Null while the button is not made.
  virtual MovieClip* button(Button which) const = 0;
  virtual DisplayObject& events() = 0;
};

}  // namespace vexelon
