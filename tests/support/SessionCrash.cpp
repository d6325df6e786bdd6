/*
 * Writes the header and the last actions, which the running session keeps in g_recent, to standard
 * error with plain write calls. The signal handler does this first and then raises the signal
 * again with its default action.
 */
#include "support/SessionCrash.h"

#include <unistd.h>

#include <cstring>

namespace vexelon::testing::session {

RecentActions g_recent;

namespace {

void writeAll(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

void writeRecent() {
  // The sanitizer's death callback may be followed by its abort: once is enough.
  static volatile sig_atomic_t written = 0;
  if (written != 0) return;
  written = 1;
  writeAll("\n");
  writeAll(g_recent.header);
  writeAll("\nthe last actions, oldest first:\n");
  for (int i = 0; i < g_recent.count; ++i) {
    // Starts at the oldest line; adding RECENT keeps the remainder from being negative.
    const int slot = (g_recent.next - g_recent.count + i + RECENT) % RECENT;
    writeAll("  ");
    writeAll(g_recent.lines[slot]);
    writeAll("\n");
  }
}

void onFatalSignal(int sig) {
  writeRecent();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace vexelon::testing::session
