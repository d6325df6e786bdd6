#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/base/ThreadPool.h"
#include "platform/vector/Graphics.h"
#include "platform/vector/Rasterizer.h"
#include "renderers/FinalRender.h"
#include "renderers/RenderStyleCatalogue.h"
#include "support/Pictures.h"

namespace vexelon {
namespace {

using testing::makePicture;

// Every pixel different, so that a row drawn in the wrong place shows.
BitmapData photo(int w, int h) {
  BitmapData b = makePicture(w, h, false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      b.setPixel32(x, y,
                   0xFF000000U | static_cast<uint32_t>(x * 7 % 256) << 16 |
                       static_cast<uint32_t>(y * 5 % 256) << 8 | static_cast<uint32_t>(x ^ y));
    }
  }
  return b;
}

bool samePixels(const BitmapData& a, const BitmapData& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

constexpr uint64_t SEED = 9;

// A 300 × 200 photo worked on a 120 × 80 screen: the layer and the dots are scaled by 2.5, so
// band edges cut through strokes, gradients and dot blocks.
class FinalRenderBands : public ::testing::Test {
 protected:
  void SetUp() override {
    _photo = photo(300, 200);
    Result<double> scale = _dizor.eat(_photo, 120, 80);
    ASSERT_TRUE(scale.ok()) << scale.error().message;
    _scale = 1 / *scale;
    Random::seed(5);
    _dizor.addBounds();
    _dizor.generatorCompositionRandom(150);
    _dizor.triangulize();
  }

  void applyStyle(int index) {
    RenderStyleState state;
    state.renderStyle = index;
    int dirty = 0;
    (void)RenderStyleCatalogue::apply(state, _dizor, dirty);
  }

  // The random fills draw their numbers once per render: every render starts from one seed.
  // Whole and streamed, on every pool and in bands of 7 and 64 rows: the bytes of one band.
  void expectEveryCutGivesOneBand(const std::vector<std::unique_ptr<ThreadPool>>& pools) {
    const BitmapData reference = oneBand();
    for (const auto& pool : pools) {
      SCOPED_TRACE(std::to_string(pool->threads()) + " threads");
      for (const int rows : {7, 64}) {
        const BandLayout layout{.pool = pool.get(), .bandRows = rows};
        Random::seed(SEED);
        Result<BitmapData> whole = finalRender(_dizor, _photo, _scale, layout);
        ASSERT_TRUE(whole.ok()) << whole.error().message;
        EXPECT_TRUE(samePixels(*whole, reference)) << rows << " rows a band, whole";
        EXPECT_TRUE(samePixels(streamed(layout), reference)) << rows << " rows, streamed";
      }
    }
  }
  BitmapData oneBand() {
    ThreadPool one(1);
    Random::seed(SEED);
    Result<BitmapData> whole =
        finalRender(_dizor, _photo, _scale, {.pool = &one, .bandRows = _photo.height()});
    EXPECT_TRUE(whole.ok()) << whole.error().message;
    return whole ? std::move(whole).value() : BitmapData{};
  }

  // The bands handed over, put together; every band must follow the one before it.
  BitmapData streamed(const BandLayout& layout, int* bands = nullptr) {
    BitmapData out = makePicture(_photo.width(), _photo.height(), false);
    int next = 0;
    int count = 0;
    Random::seed(SEED);
    const Status s = finalRenderBands(
        _dizor, _photo, _scale,
        [&](const BitmapData& band, int y0) {
          EXPECT_EQ(y0, next);
          EXPECT_EQ(band.width(), out.width());
          out.copyPixels(band, band.rect(), 0, y0);
          next = y0 + band.height();
          ++count;
          return Status(Ok{});
        },
        layout);
    EXPECT_TRUE(s.ok()) << s.error().message;
    EXPECT_EQ(next, out.height());
    if (bands != nullptr) *bands = count;
    return out;
  }

  Dizor _dizor;
  BitmapData _photo;
  double _scale = 1;
};

// Every style's background, recording (random fills draw their numbers once) and dots, the
// layer left out: on 1, 2, 3 and 16 threads, in bands of uneven height, drawn whole or streamed,
// the bytes of one band.
TEST_F(FinalRenderBands, EveryStyleWithoutItsLayerGivesTheBytesOfOneBand) {
  std::vector<std::unique_ptr<ThreadPool>> pools;
  for (const int threads : {1, 2, 3, 16}) pools.push_back(std::make_unique<ThreadPool>(threads));
  for (int style = 0; style < RenderStyleCatalogue::NUM_STYLES; ++style) {
    applyStyle(style);
    _dizor.renderGraphicsOpacity = 0;
    _dizor.renderShowDots = 1;
    SCOPED_TRACE("style " + std::to_string(style));
    expectEveryCutGivesOneBand(pools);
  }
}

// The same with the layer: fills, strokes, gradients, incircles and every blend, over the dots.
TEST_F(FinalRenderBands, EveryStyleOnAnyThreadsGivesTheBytesOfOneBand) {
  std::vector<std::unique_ptr<ThreadPool>> pools;
  for (const int threads : {1, 2, 3, 16}) pools.push_back(std::make_unique<ThreadPool>(threads));
  for (int style = 0; style < RenderStyleCatalogue::NUM_STYLES; ++style) {
    applyStyle(style);
    for (const int dots : {0, 1}) {
      _dizor.renderShowDots = dots;
      SCOPED_TRACE("style " + std::to_string(style) + (dots != 0 ? " with dots" : ""));
      expectEveryCutGivesOneBand(pools);
    }
  }
}

// The preview drawn in bands on any pool: what one render draws, at the style's own quality,
// over a target whose earlier content shows where the background leaves it.
TEST_F(FinalRenderBands, ThePreviewInBandsIsTheOneRendersPicture) {
  std::vector<std::unique_ptr<ThreadPool>> pools;
  for (const int threads : {1, 2, 3, 16}) pools.push_back(std::make_unique<ThreadPool>(threads));
  const BitmapData before = photo(_dizor.bitmapData.width(), _dizor.bitmapData.height());
  for (int style = 0; style < RenderStyleCatalogue::NUM_STYLES; ++style) {
    RenderStyleState state;
    state.renderStyle = style;
    int dirty = 0;
    const RenderQuality quality = RenderStyleCatalogue::apply(state, _dizor, dirty).previewQuality;
    if (style == 5) _dizor.renderOriginal = Background::Keep;
    SCOPED_TRACE("style " + std::to_string(style));
    BitmapData reference = before.clone();
    Random::seed(SEED);
    ASSERT_TRUE(_dizor.render(reference, _dizor.originalScreenSizeBmd, quality, 1).ok());
    for (const auto& pool : pools) {
      for (const int rows : {0, 9}) {
        BitmapData picture = before.clone();
        Random::seed(SEED);
        const Status s = previewRender(_dizor, picture, _dizor.originalScreenSizeBmd, quality,
                                       {.pool = pool.get(), .bandRows = rows});
        ASSERT_TRUE(s.ok()) << s.error().message;
        EXPECT_TRUE(samePixels(picture, reference))
            << pool->threads() << " threads, " << rows << " rows a band";
      }
    }
  }
}

TEST_F(FinalRenderBands, MarkersAndTheBareBackgroundCrossBandsWhole) {
  ThreadPool pool(3);
  for (const int sites : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(sites) + " sites");
    _dizor.clearSites();
    if (sites >= 1) _dizor.addSite(10, 5);
    if (sites >= 2) _dizor.addSite(100, 70);
    _dizor.triangulize();
    _dizor.renderOriginal = Dizor::RENDER_ORIGINAL_DARK;
    const BitmapData reference = oneBand();
    EXPECT_TRUE(samePixels(streamed({.pool = &pool, .bandRows = 5}), reference));
  }
}

// Above about 2 MP the picture is cut up by itself, and still comes out the same.
TEST_F(FinalRenderBands, ALargePictureIsCutIntoBandsByItself) {
  _photo = photo(2000, 1100);
  ASSERT_TRUE(_dizor.eat(_photo, 200, 110).ok());
  _scale = 10;
  _dizor.addBounds();
  _dizor.generatorCompositionRandom(80);
  _dizor.triangulize();
  applyStyle(0);
  _dizor.renderShowDots = 1;
  const BitmapData reference = oneBand();
  ThreadPool pool(4);
  int bands = 0;
  EXPECT_TRUE(samePixels(streamed({.pool = &pool}, &bands), reference));
  EXPECT_GE(bands, 4);
  Random::seed(SEED);
  Result<BitmapData> whole = finalRender(_dizor, _photo, _scale, {.pool = &pool});
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_TRUE(samePixels(*whole, reference));
}

// Any aspect renders: a photo 40 000 pixels wide, its dots (blocks of about 39 × 39 pixels) out to
// its last columns over the black background, and its layer drawn over all of it.
class FinalRenderWide : public ::testing::Test {
 protected:
  static constexpr int W = 40000;
  static constexpr int H = 1000;
  void SetUp() override {
    _photo = makePicture(W, H, false, 0xFF808080);
    Result<double> scale = _dizor.eat(_photo, 1024, 768);
    ASSERT_TRUE(scale.ok()) << scale.error().message;
    _scale = 1 / *scale;
    Random::seed(3);
    _dizor.addBounds();
    _dizor.generatorCompositionRandom(400);
    _dizor.triangulize();
    ASSERT_GT(_dizor.triangles().size(), 100U);
  }
  // The columns from x0 on that hold a pixel other than black.
  static int litColumns(const BitmapData& picture, int x0) {
    int lit = 0;
    for (int x = x0; x < picture.width(); ++x) {
      for (int y = 0; y < picture.height(); y += 3) {
        if ((picture.getPixel32(x, y) & 0xFFFFFF) != 0) {
          ++lit;
          break;
        }
      }
    }
    return lit;
  }
  Dizor _dizor;
  BitmapData _photo;
  double _scale = 1;
};

TEST_F(FinalRenderWide, ItsDotsReachItsLastColumns) {
  _dizor.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  _dizor.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  _dizor.renderGraphicsOpacity = 0;
  _dizor.renderShowDots = 1;
  Result<BitmapData> out = finalRender(_dizor, _photo, _scale);
  ASSERT_TRUE(out.ok()) << out.error().message;
  ASSERT_EQ(out->width(), W);
  // About 70 sites stand past cairo's 32 767 columns, their dots a quarter of those columns.
  EXPECT_GT(litColumns(*out, 32767), (W - 32767) / 8);
  EXPECT_LT(litColumns(*out, 32767), W - 32767);
}

TEST_F(FinalRenderWide, ItsLayerIsDrawnToItsLastColumns) {
  _dizor.renderOriginal = Dizor::RENDER_ORIGINAL_BLACK;
  _dizor.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  Result<BitmapData> out = finalRender(_dizor, _photo, _scale);
  ASSERT_TRUE(out.ok()) << out.error().message;
  // The fills cover the picture in the photo's grey out to the border sites, which stand on
  // the screen-size picture's last column: its last screen pixel, scaled, stays background.
  const int lastSite = static_cast<int>(std::floor((_dizor.w() - 1) * _scale));
  const int lit = litColumns(*out, 0);
  EXPECT_GE(lit, lastSite);
  EXPECT_LE(lit, lastSite + 1);
  EXPECT_EQ(out->getPixel(lastSite - 1, H / 2), 0x808080U);
  EXPECT_GT(lastSite, 39000);
}

TEST_F(FinalRenderBands, TheFirstFailingBandStopsTheRender) {
  ThreadPool pool(4);
  int handed = 0;
  const Status s = finalRenderBands(_dizor, _photo, _scale,
                                    [&](const BitmapData&, int) -> Status {
                                      if (++handed == 2) return makeError("the disk is full");
                                      return Ok{};
                                    },
                                    {.pool = &pool, .bandRows = 10});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().message, "the disk is full");
  EXPECT_EQ(handed, 2);
}

}  // namespace
}  // namespace vexelon
