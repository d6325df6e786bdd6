#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/display/DisplayObject.h"

namespace vexelon {

// A display object that holds others, drawn in order: the last child is on top.
class DisplayObjectContainer : public DisplayObject {
 public:
  DisplayObjectContainer() = default;
  ~DisplayObjectContainer() override;

  // Adds on top, or at `index` (clamped); a child of another container moves here, a child
  // of this one moves to the index. Adding an object into itself or its own branch is a
  // programming mistake and leaves the tree unchanged.
  void addChild(std::shared_ptr<DisplayObject> child);
  void addChildAt(std::shared_ptr<DisplayObject> child, int index);
  // The removed child, or nullptr when it is not a child of this container.
  std::shared_ptr<DisplayObject> removeChild(DisplayObject& child);
  std::shared_ptr<DisplayObject> removeChildAt(int index);
  void removeChildren();

  int numChildren() const { return static_cast<int>(_children.size()); }
  // nullptr when out of range.
  DisplayObject* getChildAt(int index) const;
  // The first child with that name, or nullptr.
  DisplayObject* getChildByName(std::string_view name) const;
  // The same, as T; nullptr when the child is missing or is not a T.
  template <typename T>
  T* getChild(std::string_view name) const {
    return dynamic_cast<T*>(getChildByName(name));
  }
  // −1 when not a child.
  int getChildIndex(const DisplayObject& child) const;
  void setChildIndex(DisplayObject& child, int index);
  // True for this container itself and for everything in its branch.
  bool contains(const DisplayObject& object) const;
  const std::vector<std::shared_ptr<DisplayObject>>& children() const { return _children; }

  // False: nothing inside takes presses; a press on any artwork inside has this container as
  // its target ("reports presses as its own"), if the container itself takes presses.
  bool mouseChildren() const { return _mouseChildren; }
  void setMouseChildren(bool enabled) { _mouseChildren = enabled; }

  bool interactive() const override { return true; }
  DisplayObjectContainer* asContainer() override { return this; }
  const DisplayObjectContainer* asContainer() const override { return this; }

  // The object a press at the stage point goes to, found in this container's branch from the
  // top down; nullptr when nothing in it takes the press. toStage maps this container's
  // coordinates to the stage's.
  DisplayObject* pressTarget(const Matrix& toStage, Point stagePoint);

 private:
  std::vector<std::shared_ptr<DisplayObject>> _children;
  bool _mouseChildren = true;
};

}  // namespace vexelon
