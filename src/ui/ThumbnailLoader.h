#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/raster/BitmapData.h"

namespace vexelon {

// Makes the thumbnails of a list of photo files on one worker thread, in the order the app
// asks for them. Each request replaces the one before, so the worker only ever works on what
// is wanted now (the app asks for a bounded window of the list); a finished thumbnail waits
// in the loader until the app takes it, on its own thread. The files are read and decoded on
// the worker; nothing of the display tree is touched there.
class ThumbnailLoader {
 public:
  // A photo file larger than this gets no thumbnail (it is not a photo we can show quickly).
  static constexpr uint64_t MAX_FILE_BYTES = 256ULL << 20;

  struct Thumbnail {
    size_t index = 0;
    int maxWidth = 0;  // the box it was made for
    int maxHeight = 0;
    // Empty when the file could not be read or decoded.
    std::optional<BitmapData> picture;
  };

  explicit ThumbnailLoader(std::vector<std::string> paths);
  // Stops the worker after the file it is decoding, if any, and waits for it.
  ~ThumbnailLoader();
  ThumbnailLoader(const ThumbnailLoader&) = delete;
  ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

  // The indexes wanted now, most wanted first, each to fit maxWidth × maxHeight. Indexes out of
  // range, and those being made or made and not yet taken at that size, are left out.
  void request(const std::vector<size_t>& indexes, int maxWidth, int maxHeight);
  // The thumbnails made since the last call, in the order they were made.
  std::vector<Thumbnail> take();

 private:
  struct Job {
    size_t index;
    int maxWidth;
    int maxHeight;
  };

  void run();
  bool pendingLocked(size_t index, int maxWidth, int maxHeight) const;

  const std::vector<std::string> _paths;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<Job> _queue;
  std::optional<Job> _current;
  std::vector<Thumbnail> _done;
  bool _stop = false;
  std::thread _worker;  // last: it starts once everything above exists
};

}  // namespace vexelon
