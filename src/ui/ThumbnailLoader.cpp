/*
 * Runs a worker thread that turns queued indexes into thumbnails. request() replaces the queue and
 * wakes the worker, which makes one picture at a time and leaves it in _done until take() collects
 * it. _mutex guards the queue, the current job, the results and the stop flag.
 */
#include "ui/ThumbnailLoader.h"

#include <utility>

#include "platform/base/File.h"
#include "ui/PhotoThumbnail.h"

namespace vexelon {

ThumbnailLoader::ThumbnailLoader(std::vector<std::string> paths)
    : _paths(std::move(paths)), _worker([this] { run(); }) {}

ThumbnailLoader::~ThumbnailLoader() {
  {
    const std::lock_guard lock(_mutex);
    // Set under the lock, so the worker cannot miss it between testing its condition and going to
    // sleep.
    _stop = true;
    _queue.clear();
  }
  _wake.notify_all();
  _worker.join();
}

// The caller must hold _mutex. The queue is not searched, because request() has just emptied it.
bool ThumbnailLoader::pendingLocked(size_t index, int maxWidth, int maxHeight) const {
  const auto same = [&](size_t i, int w, int h) {
    return i == index && w == maxWidth && h == maxHeight;
  };
  if (_current && same(_current->index, _current->maxWidth, _current->maxHeight)) return true;
  for (const Thumbnail& t : _done) {
    if (same(t.index, t.maxWidth, t.maxHeight)) return true;
  }
  return false;
}

void ThumbnailLoader::request(const std::vector<size_t>& indexes, int maxWidth, int maxHeight) {
  {
    const std::lock_guard lock(_mutex);
    _queue.clear();
    // A box without area only cancels what was queued.
    if (maxWidth < 1 || maxHeight < 1) return;
    for (const size_t i : indexes) {
      if (i >= _paths.size() || pendingLocked(i, maxWidth, maxHeight)) continue;
      _queue.push_back(Job{i, maxWidth, maxHeight});
    }
  }
  _wake.notify_one();
}

std::vector<ThumbnailLoader::Thumbnail> ThumbnailLoader::take() {
  const std::lock_guard lock(_mutex);
  std::vector<Thumbnail> out;
  out.swap(_done);
  return out;
}

void ThumbnailLoader::run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
    if (_stop) return;
    const Job job = _queue.front();
    _queue.pop_front();
    _current = job;
    // Reading and decoding run unlocked so that request() and take() need not wait for them;
    // _paths is const and can be read without the lock.
    lock.unlock();

    Thumbnail made{job.index, job.maxWidth, job.maxHeight, std::nullopt};
    if (Result<std::vector<uint8_t>> bytes = readFile(_paths[job.index], MAX_FILE_BYTES)) {
      if (Result<BitmapData> t = makePhotoThumbnail(*bytes, job.maxWidth, job.maxHeight)) {
        made.picture = std::move(t).value();
      }
    }

    lock.lock();
    // Done under the same lock as the push, so request() finds the job in either _current or
    // _done. A failed file is delivered too, with no picture.
    _current.reset();
    _done.push_back(std::move(made));
  }
}

}  // namespace vexelon
