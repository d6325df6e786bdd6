/*
 * Keeps an ordered list of children, with each child's parent and stage pointers in step with it,
 * and finds which object in the branch a press goes to. Adding to or removing from a container on
 * a stage also sends stage events through the moved branch, in drawing order. Listeners may change
 * the tree during those events, so the branch is copied first and positions are looked up again
 * afterwards. Changes to the list or its order call contentChanged so that pictures are redrawn.
 */
#include "platform/display/DisplayObjectContainer.h"

#include <algorithm>
#include <cassert>

#include "platform/display/MatrixOps.h"
#include "platform/display/Stage.h"

namespace vexelon {
namespace {

// The branch in drawing order, held so that listeners may change the tree meanwhile.
void collectBranch(const std::shared_ptr<DisplayObject>& node,
                   std::vector<std::shared_ptr<DisplayObject>>& out) {
  out.push_back(node);
  if (const DisplayObjectContainer* c = node->asContainer()) {
    for (const auto& child : c->children()) collectBranch(child, out);
  }
}

}  // namespace

// Children are shared and may outlive the container, so their plain pointers to it and to the
// stage are cleared. No removal events are sent here.
DisplayObjectContainer::~DisplayObjectContainer() {
  for (const auto& child : _children) {
    child->_parent = nullptr;
    child->setStageInBranch(nullptr);
  }
}

void DisplayObjectContainer::addChild(std::shared_ptr<DisplayObject> child) {
  addChildAt(std::move(child), numChildren());
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): takes a share, as addChild does.
void DisplayObjectContainer::addChildAt(std::shared_ptr<DisplayObject> child, int index) {
  assert(child != nullptr);
  if (child == nullptr) return;
  const DisplayObjectContainer* asParent = child->asContainer();
  // True when the child is this container or one of its ancestors. Linking it in would make a loop
  // of parents, and the walks up and down the tree would never end.
  const bool cycle = asParent != nullptr && asParent->contains(*this);
  // A stage is its own stage and the top of its tree, so it cannot become a child.
  const bool isStage = child->_stage == child.get();
  assert(!cycle && !isStage);
  if (cycle || isStage) return;
  if (child->_parent == this) {
    setChildIndex(*child, index);
    return;
  }
  if (child->_parent != nullptr) child->_parent->removeChild(*child);
  // Clamped only after the removal above, whose listeners may have changed the number of children
  // here. With 3 children, index 9 becomes 3 and the child goes on top.
  index = std::clamp(index, 0, numChildren());
  _children.insert(_children.begin() + index, child);
  child->_parent = this;
  contentChanged();
  if (_stage == nullptr) return;
  std::vector<std::shared_ptr<DisplayObject>> branch;
  collectBranch(child, branch);
  // The whole branch learns its stage before the first listener runs, so a listener on a parent
  // already finds its descendants on the stage.
  for (const auto& node : branch) node->_stage = _stage;
  for (const auto& node : branch) {
    Event e(Event::ADDED_TO_STAGE);
    node->dispatchEvent(e);
  }
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChild(DisplayObject& child) {
  // For an object that is not a child the index is −1, which removeChildAt answers with nullptr.
  return removeChildAt(getChildIndex(child));
}

std::shared_ptr<DisplayObject> DisplayObjectContainer::removeChildAt(int index) {
  if (index < 0 || index >= numChildren()) return nullptr;
  std::shared_ptr<DisplayObject> child = _children[static_cast<size_t>(index)];
  if (_stage != nullptr) {
    // Listeners hear of the removal while the child is still in place.
    std::vector<std::shared_ptr<DisplayObject>> branch;
    collectBranch(child, branch);
    for (const auto& node : branch) {
      Event e(Event::REMOVED_FROM_STAGE);
      node->dispatchEvent(e);
    }
  }
  // Searched again because the listeners may have shifted the indices; the share held in child
  // keeps the object alive meanwhile.
  const auto it = std::find(_children.begin(), _children.end(), child);
  if (it == _children.end()) return child;  // a listener moved it elsewhere
  _children.erase(it);
  child->_parent = nullptr;
  child->setStageInBranch(nullptr);
  contentChanged();
  return child;
}

// Takes children from the top down through removeChildAt, so each gets its removal events and the
// others need no shifting.
void DisplayObjectContainer::removeChildren() {
  while (!_children.empty()) removeChildAt(numChildren() - 1);
}

DisplayObject* DisplayObjectContainer::getChildAt(int index) const {
  if (index < 0 || index >= numChildren()) return nullptr;
  return _children[static_cast<size_t>(index)].get();
}

DisplayObject* DisplayObjectContainer::getChildByName(std::string_view name) const {
  for (const auto& child : _children) {
    if (child->name() == name) return child.get();
  }
  return nullptr;
}

int DisplayObjectContainer::getChildIndex(const DisplayObject& child) const {
  for (size_t i = 0; i < _children.size(); ++i) {
    if (_children[i].get() == &child) return static_cast<int>(i);
  }
  return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject& child, int index) {
  const int from = getChildIndex(child);
  assert(from >= 0);
  if (from < 0) return;
  index = std::clamp(index, 0, numChildren() - 1);
  if (from == index) return;
  std::shared_ptr<DisplayObject> keep = _children[static_cast<size_t>(from)];
  // The index is the child's final place, counted after it is taken out. Moving A to 2 in A B C D
  // leaves B C D, then gives B C A D.
  _children.erase(_children.begin() + from);
  _children.insert(_children.begin() + index, std::move(keep));
  contentChanged();
}

bool DisplayObjectContainer::contains(const DisplayObject& object) const {
  for (const DisplayObject* p = &object; p != nullptr; p = p->parent()) {
    if (p == this) return true;
  }
  return false;
}

DisplayObject* DisplayObjectContainer::pressTarget(const Matrix& toStage, Point stagePoint) {
  if (!_mouseChildren) {
    return mouseEnabled() && hitsThrough(toStage, stagePoint) ? this : nullptr;
  }
  // From the last child down, since later children are drawn on top. A nested container that finds
  // no target lets the search go on to the siblings beneath it.
  for (size_t i = _children.size(); i-- > 0;) {
    DisplayObject& child = *_children[i];
    if (!child.visible()) continue;
    const Matrix m = concat(child.matrix(), toStage);
    if (DisplayObjectContainer* c = child.asContainer()) {
      if (DisplayObject* t = c->pressTarget(m, stagePoint)) return t;
    } else if (child.interactive()) {
      if (child.mouseEnabled() && child.hitsThrough(m, stagePoint)) return &child;
    } else if (mouseEnabled() && child.hitsThrough(m, stagePoint)) {
      return this;  // artwork presses belong to the container it is in
    }
  }
  return nullptr;
}

}  // namespace vexelon
