#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Bounds.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/tween/TweenId.h"

namespace vexelon {

class MovieClip;
class TweenEngine;

// The banner that announces a style, a setting or a tool: it fades in rising to the screen
// centre, stays for a while, then fades out rising further, and leaves the display. Presses go
// through it to whatever lies beneath.
//
// The asset is a clip with one frame per banner style and a text field child "tf". The engine
// must outlive the module.
class ToolTipModule : public DisplayObjectContainer {
 public:
  // How far below the centre the banner starts and how far above it it ends, in pixels.
  static constexpr int RISE = 32;
  // Seconds of the fade in and of the fade out.
  static constexpr double FADE_SECONDS = 0.25;
  // The text is set this many frames after show, once the new frame is up.
  static constexpr int TEXT_DELAY_FRAMES = 2;

  ToolTipModule(std::shared_ptr<MovieClip> asset, TweenEngine& engine);
  ~ToolTipModule() override;

  // The stage size. The banner keeps its portrait scale in landscape.
  void layout(int sw, int sh);
  // Shows txt on the banner frame `style` for `duration` seconds between the fades. A new show
  // starts over at once with the new text and style.
  void show(const std::string& txt, int style, double duration);
  // As show, but centred in `area` (stage pixels) and smaller than its layout makes it when it
  // would not fit there.
  void showIn(const std::string& txt, int style, double duration, const Bounds& area);
  // Stops the banner's animation and takes it off the display at once.
  void hide();

  MovieClip& asset() const { return *_asset; }

 private:
  void start(const std::string& txt, int style, double duration);
  void onTextDelay();
  void onShown();

  std::shared_ptr<MovieClip> _asset;
  TweenEngine& _engine;
  int _sw = 0;
  int _sh = 0;
  // Where the banner rests while shown, and its scale from the last layout.
  int _cx = 0;
  int _cy = 0;
  double _layoutScale = 1;
  bool _inArea = false;
  std::string _txt;
  double _duration = 0;
  // Delayed calls that may still fire; cancelled only when the module goes away.
  std::vector<TweenId> _textCalls;
};

}  // namespace vexelon
