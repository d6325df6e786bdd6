#include "platform/raster/ImageLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/File.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

const std::string PHOTO = testdata::ORIENTATION + "/branches.jpg";

std::vector<uint8_t> photoBytes() {
  Result<std::vector<uint8_t>> bytes = readFile(PHOTO);
  EXPECT_TRUE(bytes.ok()) << PHOTO;
  return bytes ? std::move(bytes).value() : std::vector<uint8_t>{};
}

// Polls as the frame loop would until the loader has answered.
void pollUntilAnswered(ImageLoader& loader) {
  for (int i = 0; i < 5000 && loader.loading(); ++i) {
    loader.poll();
    if (loader.loading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ImageLoader, AnswersOnceFromPollWithThePictureOrTheReason) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::vector<uint8_t> good = photoBytes();
  const std::vector<uint8_t> bad(good.begin(), good.begin() + 300);
  for (const bool onWorker : {true, false}) {
    SCOPED_TRACE(onWorker ? "worker" : "now");
    for (const std::vector<uint8_t>* bytes : {&good, &bad}) {
      ImageLoader loader;
      int completed = 0;
      std::vector<std::string> errors;
      loader.onComplete = [&] { ++completed; };
      loader.onError = [&](const std::string& reason) { errors.push_back(reason); };
      if (onWorker) {
        loader.loadBytes(*bytes);
      } else {
        loader.loadNow(*bytes);
      }
      EXPECT_EQ(completed, 0) << "answered inside the call";
      EXPECT_TRUE(loader.loading());
      pollUntilAnswered(loader);
      loader.poll();
      EXPECT_FALSE(loader.loading());
      if (bytes == &good) {
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(errors.empty());
        EXPECT_GT(loader.width(), 0);
        EXPECT_EQ(loader.content().width(), loader.width());
        loader.unload();
        EXPECT_EQ(loader.width(), 0);
      } else {
        EXPECT_EQ(completed, 0);
        ASSERT_EQ(errors.size(), 1U);
        EXPECT_FALSE(errors[0].empty());
      }
    }
  }
}

TEST(ImageLoader, MayBeDroppedFromItsOwnAnswerOrWhileDecoding) {
  VEXELON_REQUIRE_FILE(PHOTO);
  auto loader = std::make_unique<ImageLoader>();
  bool done = false;
  loader->onComplete = [&] {
    loader.reset();
    done = true;
  };
  loader->loadBytes(photoBytes());
  for (int i = 0; i < 5000 && !done; ++i) {
    loader->poll();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);

  ImageLoader busy;
  busy.onComplete = [] { FAIL() << "a dropped loader answered"; };
  busy.loadBytes(photoBytes());
}

}  // namespace
}  // namespace vexelon
