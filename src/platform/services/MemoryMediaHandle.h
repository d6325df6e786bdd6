#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/MediaHandle.h"

namespace vexelon {

// A picture held in memory. The desktop's gallery and camera hand over whole files this way;
// the streamed form gives the same bytes in chunks, one per deliverNext(), the way a phone's
// gallery delivers a photo that is still being fetched.
class MemoryMediaHandle : public MediaHandle {
 public:
  // A synchronous handle on the bytes.
  static std::shared_ptr<MemoryMediaHandle> whole(std::vector<uint8_t> bytes);
  // An asynchronous handle that gives the bytes chunkSize at a time (at least 1).
  static std::shared_ptr<MemoryMediaHandle> streamed(std::vector<uint8_t> bytes, size_t chunkSize);

  explicit MemoryMediaHandle(std::vector<uint8_t> bytes, bool async = false,
                             size_t chunkSize = 65536);
  ~MemoryMediaHandle() override;

  bool isAsync() const override { return _async; }
  std::span<const uint8_t> bytes() const override;
  MediaByteSource* open() override;
  void close() override;
  std::string name() const override { return _name; }
  void setName(std::string name) { _name = std::move(name); }

  // For an open asynchronous handle: the next chunk arrives (a progress event), and after the
  // last one every byte has (a completion event). False, doing nothing, when not open or
  // when everything was delivered.
  bool deliverNext();
  bool isOpen() const { return _source != nullptr; }

 private:
  class Source;

  std::vector<uint8_t> _bytes;
  bool _async = false;
  size_t _chunkSize = 1;
  std::shared_ptr<Source> _source;
  std::string _name;
};

}  // namespace vexelon
