// libFuzzer target: any bytes must give a code without crashing, hanging or allocating more
// than the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "camera/EXIFO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexelon::ByteArray stream{std::span<const uint8_t>(data, size)};
  (void)vexelon::EXIFO::getOrientation(stream);
  return 0;
}
