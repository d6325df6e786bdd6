/*
 * Records the id of each listener added to the followed stage, so that release() can remove
 * exactly those and then forget the stage; add() without a stage drops the listener.
 */
#include "platform/display/StageListeners.h"

#include <utility>

#include "platform/display/Stage.h"

namespace vexelon {

void StageListeners::follow(Stage* stage) {
  release();
  _stage = stage;
}

void StageListeners::add(std::string type, EventListener listener, bool useCapture) {
  if (_stage == nullptr) return;
  _ids.push_back(_stage->addEventListener(std::move(type), std::move(listener), useCapture));
}

void StageListeners::release() {
  if (_stage != nullptr) {
    for (const ListenerId id : _ids) _stage->removeEventListener(id);
  }
  _ids.clear();
  _stage = nullptr;
}

}  // namespace vexelon
