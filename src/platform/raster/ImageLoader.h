#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

// Decodes one picture file (JPEG, PNG, HEIF, WebP) for the app: loadBytes decodes on a worker
// thread, so that the frame loop keeps running over a large photo, and answers from poll() on
// the app thread; loadNow decodes in the call. The pixels come in stored order: no EXIF
// orientation is applied.
class ImageLoader {
 public:
  using Decoder = std::function<Result<BitmapData>(std::span<const uint8_t>)>;

  // The decoder is decodeImage unless told otherwise.
  explicit ImageLoader(Decoder decoder = {});
  // Never waits: a decoding under way ends on its own thread and its answer is dropped there.
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Starts decoding a copy of the bytes; one load per loader.
  void loadBytes(std::span<const uint8_t> bytes);
  // Decodes at once; the answer still comes from the next poll(), as for loadBytes.
  void loadNow(std::span<const uint8_t> bytes);
  // Delivers the answer once it is there: onComplete, or onError with the reason.
  void poll();
  bool loading() const;
  // The answer is there, for the next poll().
  bool ready() const;

  // The decoded picture, after onComplete, until unload().
  const BitmapData& content() const { return _content; }
  int width() const { return _content.width(); }
  int height() const { return _content.height(); }
  void unload();
  // The decoded picture handed over, so that it is not held twice; the loader is then unloaded.
  BitmapData takeContent();

  std::function<void()> onComplete;
  std::function<void(const std::string& reason)> onError;

 private:
  struct Job;

  Decoder _decoder;
  // Shared with the worker, which may outlive the loader.
  std::shared_ptr<Job> _job;
  bool _answered = false;
  BitmapData _content;
};

}  // namespace vexelon
