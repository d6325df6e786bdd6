#pragma once

#include <cstddef>
#include <functional>

#include "platform/base/ByteArray.h"

namespace vexelon {

// The bytes of a picture that arrive a piece at a time. Its events come on the app thread,
// between frames.
class MediaByteSource {
 public:
  virtual ~MediaByteSource() = default;

  // Bytes that have arrived and have not been read yet.
  virtual size_t bytesAvailable() const = 0;
  // Appends every available byte to the end of `out`.
  virtual void readBytes(ByteArray& out) = 0;

  // More bytes are available.
  std::function<void()> onProgress;
  // Every byte has arrived; the last ones were announced by a progress event first.
  std::function<void()> onComplete;
};

}  // namespace vexelon
