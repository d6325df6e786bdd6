#include "platform/raster/ImageLoader.h"

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

#include "platform/raster/ImageDecoder.h"

namespace vexelon {

struct ImageLoader::Job {
  std::thread worker;
  std::atomic<bool> done{false};
  std::optional<Result<BitmapData>> result;
};

ImageLoader::ImageLoader() = default;

ImageLoader::~ImageLoader() {
  if (_job && _job->worker.joinable()) _job->worker.join();
}

void ImageLoader::loadBytes(std::span<const uint8_t> bytes) {
  if (_job) return;
  _job = std::make_unique<Job>();
  _job->worker =
      std::thread([job = _job.get(), copy = std::vector<uint8_t>(bytes.begin(), bytes.end())] {
        job->result = decodeImage(copy);
        job->done.store(true, std::memory_order_release);
      });
}

void ImageLoader::loadNow(std::span<const uint8_t> bytes) {
  if (_job) return;
  _job = std::make_unique<Job>();
  _job->result = decodeImage(bytes);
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
  if (_job->worker.joinable()) _job->worker.join();
  _answered = true;
  Result<BitmapData> result = std::move(*_job->result);
  _job->result.reset();
  if (result) {
    _content = std::move(result).value();
    if (const std::function<void()> handler = onComplete) handler();
  } else if (const std::function<void(const std::string&)> handler = onError) {
    handler(result.error().message);
  }
}

void ImageLoader::unload() {
  _content.dispose();
}

}  // namespace vexelon
