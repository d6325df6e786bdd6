/*
 * Runs a decoder over one picture's bytes, on a detached thread or within the call, and holds the
 * answer until the owner polls for it. Both ways fill a Job and set its done flag last; poll()
 * then takes the result out once, keeps a decoded picture as the content and calls the matching
 * handler. The job stays in place afterwards, so a second load on the same loader does nothing.
 */
#include "platform/raster/ImageLoader.h"

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/raster/ImageDecoder.h"

namespace vexelon {

struct ImageLoader::Job {
  std::atomic<bool> done{false};
  std::optional<Result<BitmapData>> result;
};

ImageLoader::ImageLoader(Decoder decoder)
    : _decoder(decoder ? std::move(decoder) : Decoder(&decodeImage)) {}

// The worker is detached: joining it here would hold the frame loop until a large photo had
// been decoded for nothing.
ImageLoader::~ImageLoader() = default;

void ImageLoader::loadBytes(std::span<const uint8_t> bytes) {
  if (_job) return;
  _job = std::make_shared<Job>();
  try {
    std::thread([job = _job, decode = _decoder,
                 copy = std::vector<uint8_t>(bytes.begin(), bytes.end())]() mutable {
      Result<BitmapData> result = decode(copy);
      copy = {};
      // Dropped with the job when the loader is gone already.
      job->result.emplace(std::move(result));
      // Release pairs with the acquire in ready() and poll(): a thread that sees true also sees
      // the complete result.
      job->done.store(true, std::memory_order_release);
    }).detach();
  } catch (const std::exception& e) {
    // A thread that cannot start, or a copy that cannot be allocated, is answered like a failed
    // decoding, through poll() and onError.
    _job->result.emplace(makeError(std::string("cannot start decoding the picture: ") + e.what()));
    _job->done.store(true, std::memory_order_release);
  }
}

void ImageLoader::loadNow(std::span<const uint8_t> bytes) {
  if (_job) return;
  _job = std::make_shared<Job>();
  _job->result = _decoder(bytes);
  _job->done.store(true, std::memory_order_release);
}

bool ImageLoader::loading() const {
  return _job && !_answered;
}

bool ImageLoader::ready() const {
  return _job && !_answered && _job->done.load(std::memory_order_acquire);
}

void ImageLoader::poll() {
  if (!_job || _answered || !_job->done.load(std::memory_order_acquire)) return;
  // Set before a handler runs, so that a handler calling poll() again does not get the answer
  // twice.
  _answered = true;
  Result<BitmapData> result = std::move(*_job->result);
  _job->result.reset();
  if (result) {
    _content = std::move(result).value();
    // Called through a local copy, so the handler may replace onComplete while it runs; no member
    // is touched after it returns.
    if (const std::function<void()> handler = onComplete) handler();
  } else if (const std::function<void(const std::string&)> handler = onError) {
    handler(result.error().message);
  }
}

BitmapData ImageLoader::takeContent() {
  BitmapData content = std::move(_content);
  unload();
  return content;
}

void ImageLoader::unload() {
  _content.dispose();
}

}  // namespace vexelon
