#include "camera/Upright.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/Pictures.h"

namespace vexelon {
namespace {

// Every pixel different, half of them see-through in the transparent one.
BitmapData stored(bool transparent) {
  BitmapData b = testing::makePicture(7, 5, transparent);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      const uint32_t alpha = transparent && (x + y) % 2 == 0 ? 0x80000000u : 0xFF000000u;
      b.setPixel32(x, y,
                   alpha | static_cast<uint32_t>(x * 30) << 16 | static_cast<uint32_t>(y * 50));
    }
  }
  return b;
}

// Taking the picture over turns it as drawing it into a new one does, opaque on white, for
// every code, the ones it turns in place among them.
TEST(Upright, TakenOverTheSamePictureComesOutAsDrawnAnew) {
  for (const bool transparent : {false, true}) {
    for (int code = 0; code <= 9; ++code) {
      SCOPED_TRACE(std::to_string(code) + (transparent ? " transparent" : ""));
      const BitmapData input = stored(transparent);
      Result<BitmapData> drawn = turnUpright(input, 7, 5, code);
      ASSERT_TRUE(drawn.ok());
      Result<BitmapData> taken = turnUpright(input.clone(), code);
      ASSERT_TRUE(taken.ok());
      EXPECT_FALSE(taken->transparent());
      ASSERT_EQ(taken->width(), drawn->width());
      ASSERT_EQ(taken->height(), drawn->height());
      EXPECT_TRUE(
          std::equal(taken->pixels().begin(), taken->pixels().end(), drawn->pixels().begin()));
    }
  }
}

}  // namespace
}  // namespace vexelon
