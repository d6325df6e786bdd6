/*
 * Plays back bytes already in memory as if they were still arriving. open() creates a source that
 * views the handle's own buffer, each deliverNext() moves it one step, and the reader takes what
 * has arrived so far with readBytes().
 */
#include "platform/services/MemoryMediaHandle.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace vexelon {

class MemoryMediaHandle::Source : public MediaByteSource {
 public:
  explicit Source(std::span<const uint8_t> bytes) : _bytes(bytes) {}

  size_t bytesAvailable() const override { return _arrived - _read; }
  void readBytes(ByteArray& out) override {
    out.append(_bytes.subspan(_read, _arrived - _read));
    _read = _arrived;
  }

  // One event per call. With 150000 bytes and chunks of 65536, _arrived goes to 65536, 131072 and
  // 150000, the fourth call completes and the fifth returns false; with no bytes the first call
  // completes.
  bool deliver(size_t chunkSize) {
    if (_completed) return false;
    if (_arrived < _bytes.size()) {
      _arrived += std::min(chunkSize, _bytes.size() - _arrived);
      notify(onProgress);
      return true;
    }
    _completed = true;
    notify(onComplete);
    return true;
  }

 private:
  // A handler may close the handle, or drop it, from inside the event: it runs from a copy.
  static void notify(const std::function<void()>& event) {
    if (const std::function<void()> copy = event) copy();
  }

  std::span<const uint8_t> _bytes;
  size_t _arrived = 0;
  size_t _read = 0;
  bool _completed = false;
};

std::shared_ptr<MemoryMediaHandle> MemoryMediaHandle::whole(std::vector<uint8_t> bytes) {
  return std::make_shared<MemoryMediaHandle>(std::move(bytes));
}

std::shared_ptr<MemoryMediaHandle> MemoryMediaHandle::streamed(std::vector<uint8_t> bytes,
                                                               size_t chunkSize) {
  return std::make_shared<MemoryMediaHandle>(std::move(bytes), true, chunkSize);
}

// A chunk size of 0 becomes 1; otherwise _arrived would not advance and completion would never
// come.
MemoryMediaHandle::MemoryMediaHandle(std::vector<uint8_t> bytes, bool async, size_t chunkSize)
    : _bytes(std::move(bytes)), _async(async), _chunkSize(std::max<size_t>(chunkSize, 1)) {}

MemoryMediaHandle::~MemoryMediaHandle() = default;

std::span<const uint8_t> MemoryMediaHandle::bytes() const {
  if (_async) return {};
  return _bytes;
}

MediaByteSource* MemoryMediaHandle::open() {
  if (!_async) return nullptr;
  // Opening again keeps the source and its progress; after close() a new one starts at the first
  // byte, with no handlers set.
  if (!_source) _source = std::make_shared<Source>(_bytes);
  return _source.get();
}

void MemoryMediaHandle::close() {
  _source.reset();
}

bool MemoryMediaHandle::deliverNext() {
  if (!_source) return false;
  // Kept alive while its handlers run, even if they close the handle.
  const std::shared_ptr<Source> source = _source;
  return source->deliver(_chunkSize);
}

}  // namespace vexelon
