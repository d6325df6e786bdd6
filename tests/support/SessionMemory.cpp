// Resident memory, and the sampling that keeps its samples comparable.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <utility>

#include "support/Session.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

int64_t residentKiB() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int64_t peakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // KiB on Linux
}

// Resident memory in one and the same state each time, so that samples compare: the panel
// closed, the idle editor on a small photo (the last photo's full-size buffers go with it), and
// the allocator's free pages handed back.
int64_t Session::sampleMemory() {
  if (!waitIdle()) {
    fail("the shell never went idle for the memory sample");
    return 0;
  }
  if (panelShown()) {
    click(_app->sharePanelUI().button("b_close"));
    frames(PANEL_MOVE_FRAMES);
  }
  BitmapData reference = std::move(BitmapData::create(320, 240, false, 0xFF000000).value());
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) reference.setPixel(x, y, static_cast<uint32_t>(x * 0x10101 + y));
  }
  const Status taken = _app->takePhoto(std::move(reference));
  if (!taken) {
    fail("the reference photo for the memory sample was refused: " + taken.error().message);
    return 0;
  }
  if (!waitIdle()) {
    fail("the shell never went idle after the reference photo");
    return 0;
  }
  frames(PANEL_MOVE_FRAMES);
  ::malloc_trim(0);
  const int64_t rss = residentKiB();
  // The sanitizer's allocator keeps no such count.
  const struct mallinfo2 heap = ::mallinfo2();
  _heapKiB = static_cast<int64_t>((heap.uordblks + heap.hblkhd) >> 10);
  _heapText = ADDRESS_SANITIZED ? std::string()
                                : " (heap in use " +
                                      std::to_string((heap.uordblks + heap.hblkhd) >> 20) + " MiB)";
  remember("memory sample on the reference photo: resident " + std::to_string(rss / 1024) + " MiB" +
           _heapText);
  return rss;
}

}  // namespace vexelon::testing::session
