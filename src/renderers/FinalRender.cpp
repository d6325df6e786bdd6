#include "renderers/FinalRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/ThreadPool.h"

namespace vexelon {

namespace {

// Up to this size a picture is one band on the caller's thread: threads would cost more than
// they save.
constexpr int64_t ONE_BAND_PIXELS = 2'000'000;
// Each band goes through the whole recording again, so a picture drawn whole is cut into only
// a few bands for each thread, enough to even out bands that hold more than others.
constexpr int BANDS_PER_THREAD = 2;
// A preview this big is cut into bands when the pool has threads to spare: a frame's picture
// drawn on several cores lands sooner.
constexpr int64_t PREVIEW_ONE_BAND_PIXELS = 200'000;
// A streamed picture's bands stay about this small: a band and the rasteriser's layer for it
// are a few MB on each thread, whatever the picture's size.
constexpr int64_t STREAMED_BAND_PIXELS = int64_t{1} << 18;

Status checkArguments(const BitmapData& original0, double scaleToOriginal) {
  if (original0.empty()) return makeError("there is no full-size photo to render over");
  if (!(scaleToOriginal > 0) || !std::isfinite(scaleToOriginal)) {
    return makeError("cannot render at a scale of " + std::to_string(scaleToOriginal) +
                     " to the photo's size");
  }
  return Ok{};
}

struct Bands {
  int width = 0;
  int height = 0;
  int rows = 0;  // of every band but perhaps the last
  int count = 0;
  int workers = 1;

  int top(int band) const { return band * rows; }
  int rowsOf(int band) const { return std::min(rows, height - top(band)); }
};

Bands plan(const BitmapData& original0, const BandLayout& layout, ThreadPool& pool, bool streamed,
           int64_t oneBand = ONE_BAND_PIXELS) {
  Bands b;
  b.width = original0.width();
  b.height = original0.height();
  const int64_t pixels = int64_t{b.width} * b.height;
  if (layout.bandRows > 0) {
    b.rows = std::min(layout.bandRows, b.height);
  } else if (pixels <= oneBand) {
    b.rows = b.height;
  } else {
    const int64_t bands = int64_t{pool.threads()} * BANDS_PER_THREAD;
    int64_t rows = (b.height + bands - 1) / bands;
    if (streamed) rows = std::min(rows, std::max<int64_t>(STREAMED_BAND_PIXELS / b.width, 1));
    b.rows = static_cast<int>(std::max<int64_t>(rows, 1));
  }
  b.count = (b.height + b.rows - 1) / b.rows;
  b.workers = std::min(b.count, pool.threads());
  return b;
}

// One band's rows drawn into `band`, which is made the band's size. `before` gives a band whose
// background leaves pixels as they were their earlier content.
Status drawBand(const Dizor& dizor, const BitmapData& original0, double scale, const Bands& b,
                int index, BitmapData& band, const std::function<void(BitmapData&, int y0)>& before,
                RenderQuality quality = RenderQuality::High) {
  try {
    const int y0 = b.top(index);
    if (Status made = band.recycle(b.width, b.rowsOf(index), false); !made) return made;
    if (!dizor.paintsBackground()) before(band, y0);
    return dizor.renderBand(band, y0, original0, quality, scale);
  } catch (const std::bad_alloc&) {
    return makeError("not enough memory to render the picture");
  }
}

// Bands drawn on the pool in any order, each handed to `done` by the thread that drew it.
Status drawUnordered(const Dizor& dizor, const BitmapData& original0, double scale, const Bands& b,
                     ThreadPool& pool, const std::function<void(BitmapData&, int y0)>& before,
                     const std::function<void(const BitmapData&, int y0)>& done,
                     RenderQuality quality) {
  std::vector<BitmapData> slots(static_cast<size_t>(b.workers));
  std::mutex mutex;
  std::optional<Error> failure;
  std::atomic<bool> failed{false};
  pool.run(b.count, b.workers, [&](int worker, int index) {
    if (failed.load(std::memory_order_relaxed)) return;
    BitmapData& band = slots[static_cast<size_t>(worker)];
    const Status s = drawBand(dizor, original0, scale, b, index, band, before, quality);
    if (s) {
      done(band, b.top(index));
      return;
    }
    const std::lock_guard lock(mutex);
    if (!failure) failure = s.error();
    failed = true;
  });
  if (failure) return *failure;
  return Ok{};
}

// Bands drawn on the pool and handed to the sink strictly from the top, by whichever thread is
// free when the next one is ready, while the others draw ahead into a few spare slots.
class OrderedBands {
 public:
  OrderedBands(const Dizor& dizor, const BitmapData& original0, double scale, const Bands& b,
               const std::function<Status(const BitmapData&, int)>& sink)
      : _dizor(dizor),
        _original0(original0),
        _scale(scale),
        _b(b),
        _sink(sink),
        _slots(static_cast<size_t>(b.workers + 1)),
        _drawn(static_cast<size_t>(b.count), false) {}

  Status run(ThreadPool& pool) {
    pool.run(_b.workers, _b.workers, [this](int, int) { participate(); });
    if (_failure) return *_failure;
    return Ok{};
  }

 private:
  BitmapData& slot(int index) { return _slots[static_cast<size_t>(index) % _slots.size()]; }

  void participate() {
    static const std::function<void(BitmapData&, int)> NO_EARLIER_CONTENT =
        [](BitmapData& band, int) { band.fill(BitmapData::DEFAULT_FILL); };
    std::unique_lock lock(_mutex);
    for (;;) {
      if (_failure || _nextSink == _b.count) return;
      if (!_sinking && _drawn[static_cast<size_t>(_nextSink)]) {
        _sinking = true;
        const int index = _nextSink;
        lock.unlock();
        const Status s = _sink(slot(index), _b.top(index));
        lock.lock();
        _sinking = false;
        ++_nextSink;
        if (!s && !_failure) _failure = s.error();
        _changed.notify_all();
        continue;
      }
      const auto slots = static_cast<int>(_slots.size());
      if (_nextDraw < _b.count && _nextDraw - _nextSink < slots) {
        const int index = _nextDraw++;
        lock.unlock();
        const Status s =
            drawBand(_dizor, _original0, _scale, _b, index, slot(index), NO_EARLIER_CONTENT);
        lock.lock();
        if (s) {
          _drawn[static_cast<size_t>(index)] = true;
        } else if (!_failure) {
          _failure = s.error();
        }
        _changed.notify_all();
        continue;
      }
      _changed.wait(lock);
    }
  }

  const Dizor& _dizor;
  const BitmapData& _original0;
  double _scale;
  Bands _b;
  const std::function<Status(const BitmapData&, int)>& _sink;
  std::vector<BitmapData> _slots;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<bool> _drawn;
  int _nextDraw = 0;
  int _nextSink = 0;
  bool _sinking = false;
  std::optional<Error> _failure;
};

ThreadPool& poolOf(const BandLayout& layout) {
  return layout.pool != nullptr ? *layout.pool : ThreadPool::shared();
}

// Copies a band's rows into the whole picture at y0.
void copyRows(const BitmapData& band, BitmapData& picture, int y0) {
  const size_t n = static_cast<size_t>(band.width()) * band.height();
  std::memcpy(picture.pixels().data() + static_cast<size_t>(y0) * picture.width(),
              band.pixels().data(), n * sizeof(uint32_t));
}

// Draws every band into `picture`, which has the photo's size.
Status renderWhole(Dizor& dizor, const BitmapData& original0, double scale, BitmapData& picture,
                   const BandLayout& layout, RenderQuality quality = RenderQuality::High,
                   int64_t oneBand = ONE_BAND_PIXELS) {
  ThreadPool& pool = poolOf(layout);
  const Bands b = plan(original0, layout, pool, false, oneBand);
  dizor.beginRender(scale);
  Status drawn = Ok{};
  if (b.count == 1) {
    drawn = dizor.renderBand(picture, 0, original0, quality, scale);
  } else {
    drawn = drawUnordered(
        dizor, original0, scale, b, pool,
        [&picture](BitmapData& band, int y0) {
          band.copyPixels(picture, {0, y0, band.width(), band.height()}, 0, 0);
        },
        [&picture](const BitmapData& band, int y0) { copyRows(band, picture, y0); }, quality);
  }
  dizor.endRender();
  return drawn;
}

}  // namespace

Result<BitmapData> finalRender(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                               const BandLayout& layout) {
  if (Status s = checkArguments(original0, scaleToOriginal); !s) return s.error();
  Result<BitmapData> dst = BitmapData::create(original0.width(), original0.height(), false);
  if (!dst) return dst.error();
  if (Status s = renderWhole(dizor, original0, scaleToOriginal, *dst, layout); !s) {
    return s.error();
  }
  return dst;
}

Status finalRenderInto(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                       BitmapData& dst0, const BandLayout& layout) {
  if (Status s = checkArguments(original0, scaleToOriginal); !s) return s;
  if (Status s = dst0.recycle(original0.width(), original0.height(), false); !s) return s;
  return renderWhole(dizor, original0, scaleToOriginal, dst0, layout);
}

Status finalRenderBands(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                        const std::function<Status(const BitmapData& band, int y0)>& sink,
                        const BandLayout& layout) {
  if (Status s = checkArguments(original0, scaleToOriginal); !s) return s;
  ThreadPool& pool = poolOf(layout);
  const Bands b = plan(original0, layout, pool, true);
  dizor.beginRender(scaleToOriginal);
  OrderedBands bands(dizor, original0, scaleToOriginal, b, sink);
  Status done = bands.run(pool);
  dizor.endRender();
  return done;
}

Status previewRender(Dizor& dizor, BitmapData& dst, const BitmapData& original,
                     RenderQuality quality, const BandLayout& layout) {
  if (original.empty() || dst.width() != original.width() || dst.height() != original.height()) {
    return dizor.render(dst, original, quality, 1);
  }
  // On one thread bands would only repeat the recording's set-up.
  const int64_t oneBand =
      poolOf(layout).threads() > 1 ? PREVIEW_ONE_BAND_PIXELS : std::numeric_limits<int64_t>::max();
  return renderWhole(dizor, original, 1, dst, layout, quality, oneBand);
}

void finalRenderEffects(Dizor& dizor, double scaleToOriginal) {
  dizor.beginRender(scaleToOriginal);
  dizor.endRender();
}

}  // namespace vexelon
