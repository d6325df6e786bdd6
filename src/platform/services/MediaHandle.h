#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/services/MediaByteSource.h"

namespace vexelon {

// A picture the camera or the gallery hands over: the file's bytes (JPEG, PNG, ...), either
// at once (a synchronous handle) or through a byte source (an asynchronous one).
class MediaHandle {
 public:
  virtual ~MediaHandle() = default;

  // Whether the bytes come through open() rather than from bytes().
  virtual bool isAsync() const = 0;
  // The whole file, for a synchronous handle; nothing for an asynchronous one.
  virtual std::span<const uint8_t> bytes() const = 0;
  // The byte source of an asynchronous handle, owned by the handle and valid until close();
  // null when it cannot be opened, and for a synchronous handle.
  virtual MediaByteSource* open() = 0;
  // Drops the byte source; its events stop.
  virtual void close() = 0;
  // The file the picture came from, as the user named it; empty when it has none.
  virtual std::string name() const { return {}; }
};

}  // namespace vexelon
