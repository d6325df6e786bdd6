#pragma once

// What a crash leaves behind: the session's last actions, written out by the signal handlers.

#include <signal.h>

#include <iterator>

#include "support/Session.h"

#ifdef VEXELON_SESSION_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace vexelon::testing::session {

// Kept in plain buffers so that a crash handler can write them out.
struct RecentActions {
  char lines[RECENT][192] = {};
  int next = 0;
  int count = 0;
  char header[256] = {};
};
extern RecentActions g_recent;

void writeRecent();
void onFatalSignal(int sig);

// The signals a crash or a failed assertion raise. Under the address sanitizer it reports the
// first three itself and then calls the death callback; it leaves aborts and illegal
// instructions alone.
#ifdef VEXELON_SESSION_ASAN
constexpr int FATAL_SIGNALS[] = {SIGABRT, SIGILL};
#else
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};
#endif

// Reports the session's context if the process dies in it, and stops doing so at its end.
class CrashContext {
 public:
  CrashContext() {
#ifdef VEXELON_SESSION_ASAN
    __sanitizer_set_death_callback(&writeRecent);
#endif
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
      struct sigaction action {};
      action.sa_handler = &onFatalSignal;
      sigemptyset(&action.sa_mask);
      ::sigaction(FATAL_SIGNALS[i], &action, &_old[i]);
    }
  }
  ~CrashContext() {
#ifdef VEXELON_SESSION_ASAN
    __sanitizer_set_death_callback(nullptr);
#endif
    for (size_t i = 0; i < std::size(FATAL_SIGNALS); ++i) {
      ::sigaction(FATAL_SIGNALS[i], &_old[i], nullptr);
    }
  }
  CrashContext(const CrashContext&) = delete;
  CrashContext& operator=(const CrashContext&) = delete;

 private:
  struct sigaction _old[std::size(FATAL_SIGNALS)]{};
};

}  // namespace vexelon::testing::session
