#pragma once

#include <string>
#include <vector>

#include "platform/display/EventListeners.h"

namespace vexelon {

class Stage;

// Listeners an object keeps on the stage while it is on it: the owner follows the stage it was
// added to and lets go when it leaves. The owner calls release() when it leaves the stage, and
// from its destructor only while it is still on that stage (the stage may be gone otherwise).
class StageListeners {
 public:
  // Drops any earlier stage's listeners and follows `stage` (none when null).
  void follow(Stage* stage);
  void add(std::string type, EventListener listener, bool useCapture = false);
  void release();
  // The stage followed, or null.
  Stage* stage() const { return _stage; }

 private:
  Stage* _stage = nullptr;
  std::vector<ListenerId> _ids;
};

}  // namespace vexelon
