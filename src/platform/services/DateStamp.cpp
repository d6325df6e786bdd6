/*
 * Formats a time with the C library, using localtime_r's caller-owned buffer.
 */
#include "platform/services/DateStamp.h"

namespace vexelon {

std::string dateStamp(std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
  return text;
}

}  // namespace vexelon
