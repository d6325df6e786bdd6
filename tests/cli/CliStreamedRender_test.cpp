#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/PictureFaults.h"
#include "renderers/FinalRender.h"
#include "renderers/RenderStyleCatalogue.h"
#include "support/ChildRun.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;

// 2.5 MP: above the size that is drawn in one band.
constexpr int PHOTO_W = 1800;
constexpr int PHOTO_H = 1400;
constexpr uint64_t SEED = 4;

// The render runs in this process, so that its pictures can be refused.
class CliStreamedRender : public testing::ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    BitmapData photo = testing::makePicture(PHOTO_W, PHOTO_H, false);
    for (int y = 0; y < PHOTO_H; ++y) {
      for (int x = 0; x < PHOTO_W; ++x) {
        photo.setPixel32(x, y,
                         0xFF000000u | static_cast<uint32_t>(x * 255 / PHOTO_W) << 16 |
                             static_cast<uint32_t>(y * 255 / PHOTO_H) << 8 |
                             static_cast<uint32_t>((x * y) % 251));
      }
    }
    auto png = encodePng(photo);
    ASSERT_TRUE(png.ok());
    ASSERT_TRUE(writeFileAtomically(photoPath(), *png).ok());
  }
  std::string photoPath() const { return (_dir / "photo.png").string(); }

  struct Run {
    int status;
    std::string err;
  };
  static Run render(std::vector<std::string> args) {
    args.insert(args.begin(), {"vexelon", "render"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = cli::run(static_cast<int>(args.size()), argv.data());
    return {status, ::testing::internal::GetCapturedStderr()};
  }

  // What `render PHOTO --generator random --style STYLE --seed SEED` draws, made whole here.
  BitmapData wholeRender(int style) const {
    Random::seed(SEED);
    Dizor dizor;
    auto eaten = cli::eatPhotoFile(dizor, photoPath(), {});
    EXPECT_TRUE(eaten.ok());
    cli::SiteSource source;
    source.generator = "random";
    EXPECT_TRUE(cli::placeSites(dizor, source, photoPath()).ok());
    dizor.triangulize();
    RenderStyleState state;
    state.renderStyle = style;
    state.renderStylePressed = true;
    int dirty = 0;
    (void)RenderStyleCatalogue::apply(state, dizor, dirty);
    auto whole = finalRender(dizor, eaten->photo.picture, 1 / eaten->scale);
    EXPECT_TRUE(whole.ok());
    return whole ? std::move(whole).value() : BitmapData{};
  }
};

// Fills, outlines, random fills, dots and gradients: the streamed PNG holds the whole render's
// pixels, the streamed JPEG its very bytes.
TEST_F(CliStreamedRender, TheStreamedPictureIsTheWholeRender) {
  for (const int style : {2, 7, 11, 12, 22}) {
    SCOPED_TRACE("style " + std::to_string(style + 1));
    const std::string png = (_dir / "out.png").string();
    const std::string jpg = (_dir / "out.jpg").string();
    for (const std::string& out : {png, jpg}) {
      const Run r = render({photoPath(), "--generator", "random", "--style",
                            std::to_string(style + 1), "--seed", std::to_string(SEED), "-o", out});
      ASSERT_EQ(r.status, 0) << r.err;
    }
    const BitmapData whole = wholeRender(style);
    auto pngBytes = readFile(png);
    ASSERT_TRUE(pngBytes.ok());
    auto streamed = decodeImage(*pngBytes);
    ASSERT_TRUE(streamed.ok());
    ASSERT_EQ(streamed->width(), PHOTO_W);
    ASSERT_EQ(streamed->height(), PHOTO_H);
    EXPECT_TRUE(
        std::equal(whole.pixels().begin(), whole.pixels().end(), streamed->pixels().begin()));
    auto jpgBytes = readFile(jpg);
    ASSERT_TRUE(jpgBytes.ok());
    auto encoded = encodeJpeg(whole);
    ASSERT_TRUE(encoded.ok());
    EXPECT_TRUE(*jpgBytes == *encoded);
  }
}

// A band that cannot be had, or the target of the whole picture: exit 2, one line naming the
// photo and the size refused, and no output nor a temporary beside it; a picture already there
// is kept.
TEST_F(CliStreamedRender, ARenderThatCannotBeMadeFailsWithOneLineAndNoFile) {
  const fs::path kept = _dir / "kept.png";
  ASSERT_TRUE(writeFileAtomically(kept.string(), std::vector<uint8_t>{'o', 'l', 'd'}).ok());
  for (const fs::path& out : {_dir / "new.png", kept, _dir / "new.jpg"}) {
    SCOPED_TRACE(out.string());
    const PictureFaults noBands([](int w, int h) { return w == PHOTO_W && h < PHOTO_H; });
    const Run r =
        render({photoPath(), "--generator", "random", "--style", "13", "-o", out.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(photoPath()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
    EXPECT_GE(noBands.fired(), 1);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(_dir)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"kept.png", "photo.png"}));
  auto bytes = readFile(kept.string());
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes->size(), 3U);
}

// The photo is held once and the picture never whole: a 20 MP photo rendered to a PNG takes
// about 4 bytes a pixel above the program's start, well under what holding the photo twice
// (a turned copy), the picture and the rasteriser's layer for it took.
TEST_F(CliStreamedRender, AFullSizeRenderHoldsThePhotoOnceAndNeverTheWholePicture) {
#ifdef VEXELON_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, which the peak would count";
#endif
  constexpr int W = 5000;
  constexpr int H = 4000;
  BitmapData photo = testing::makePicture(W, H, false);
  uint32_t state = 7;
  for (uint32_t& p : photo.pixels()) {
    state = state * 1664525u + 1013904223u;
    p = 0xFF000000u | (state >> 8);
  }
  auto jpg = encodeJpeg(photo, 80);
  ASSERT_TRUE(jpg.ok());
  photo.dispose();
  const std::string big = (_dir / "big.jpg").string();
  ASSERT_TRUE(writeFileAtomically(big, *jpg).ok());
  const std::string out = (_dir / "big.png").string();
  const testing::ChildOutcome child = testing::runInChild(
      [&] {
        const Run r = render({big, "--generator", "canny", "--style", "1", "-o", out});
        return std::to_string(r.status) + r.err;
      },
      int64_t{4} << 30);
  ASSERT_TRUE(child.finished);
  EXPECT_EQ(child.report, "0");
  constexpr int64_t PIXELS = int64_t{W} * H;
  EXPECT_LT(child.peakGrowthBytes, 6 * PIXELS + (int64_t{100} << 20))
      << child.peakGrowthBytes / (1 << 20) << " MB";
  EXPECT_TRUE(fs::exists(out));
}

}  // namespace
}  // namespace vexelon
