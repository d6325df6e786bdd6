#pragma once

#include <memory>

#include "platform/display/DisplayObjectContainer.h"
#include "ui/IntroHost.h"

namespace vexelon {

class AssetLibrary;
class MovieClip;
class Stage;
class TweenEngine;

// The guided introduction over the start screen: a loop of nine cards, one every STEP_DURATION
// frames or on a tap of the card, each sliding the interface into the state it talks about and
// aiming a clock-like pointer at that control's corner. It never ends by itself: the shell ends
// it with dispose when a photo arrives.
//
// It works on its host from the moment it is first on a stage; the engine, the artwork library
// and the stage must outlive it, and a host going first says so with forgetHost. It takes no
// presses itself; its transparent card zone does.
class IntroHelperModule : public DisplayObjectContainer {
 public:
  static constexpr int STEP_DURATION = 511;
  static constexpr double CLOCK_CONSTANT_ROTATION_STEP = 0.015;
  static constexpr double CLOCK_POINTER_DISTANCE_FACTOR = 0.45;

  IntroHelperModule(TweenEngine& engine, AssetLibrary& assets, IntroHost& host);
  ~IntroHelperModule() override;

  // The host is going away with its children: its listeners go with it, untouched.
  void forgetHost();

  // Ends the introduction for good: every tween and delayed call of the application goes (not
  // only the introduction's own), the shell shows the pen, and the module leaves the display.
  void dispose();

  void nextStep();
  // Aims the pointer at (stage width × relX, stage height × relY).
  void clockPointsToCorner(double relX, double relY);

  // Steps taken, frames into the current step, and the card shown (0 before the first step).
  int step() const { return _step; }
  int stepFrames() const { return _fcnt; }
  int currentFrame() const { return _currentFrame; }
  bool running() const { return _frameListener != 0; }
  // Null once disposed.
  MovieClip* cards() const { return _introHelperAsset.get(); }
  MovieClip* zone() const { return _zone.get(); }
  MovieClip* clock() const { return _clock.get(); }
  MovieClip* pointer() const { return _pointer; }

 private:
  void onStage();
  void followStage();
  void leaveStage();
  void layout();
  void oef();
  void pause();
  void resume();
  void stopListening();
  void setButtonsAlpha(const MovieClip* a, const MovieClip* b);

  TweenEngine& _engine;
  IntroHost* _host;
  // The host once the introduction has started.
  IntroHost* _app = nullptr;
  // The stage the module is on; null while off one.
  Stage* _stage = nullptr;
  bool _started = false;
  bool _wasRunning = false;

  int _step = 0;
  int _fcnt = 0;
  int _currentFrame = 0;
  double _theta = 0;
  double _clockToX = 0;
  double _clockToY = 0;
  double _clockSpeed = 1;
  int _sw = 0;
  int _sh = 0;

  std::shared_ptr<MovieClip> _introHelperAsset;
  std::shared_ptr<MovieClip> _zone;
  std::shared_ptr<MovieClip> _clock;
  // Children of the assets above, owned by them.
  MovieClip* _pointer = nullptr;
  MovieClip* _fingerAnim = nullptr;
  MovieClip* _zoomPanAnim = nullptr;

  ListenerId _addedListener = 0;
  ListenerId _removedListener = 0;
  ListenerId _frameListener = 0;
  ListenerId _resizeListener = 0;
  ListenerId _pauseListener = 0;
  ListenerId _resumeListener = 0;
  ListenerId _clickListener = 0;
};

}  // namespace vexelon
