#pragma once

#include <functional>
#include <string>

namespace vexelon {

class DisplayObject;
class Stage;

// Names the control the mouse rests on, for icons that carry no words: once the pointer has
// stayed REST_FRAMES frames on one spot over a control that nameOf names (a non-empty name for
// the object a press there would go to, or for one of its parents), onRest gets the name, once
// for that rest. After a press the wait starts only when the pointer moves again, so a click
// does not bring the name up, nor does a finger on a touch screen.
//
// The owner calls frame() on every frame of the stage and pressed() on every press (in the
// capture phase, so that a control that stops the press still counts), while the stage lives.
class HoverTip {
 public:
  // 0.5 s at 64 frames a second.
  static constexpr int REST_FRAMES = 32;

  explicit HoverTip(Stage& stage);

  void frame();
  void pressed();

  std::function<std::string(const DisplayObject& object)> nameOf;
  std::function<void(const std::string& name)> onRest;

 private:
  std::string nameAt(double x, double y) const;

  Stage& _stage;
  double _x = 0;
  double _y = 0;
  int _still = 0;
  bool _moved = false;  // since the last press, or ever
};

}  // namespace vexelon
