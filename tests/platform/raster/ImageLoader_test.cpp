/*
 * Checks that an image loader gives its outcome only from poll, and only once, whether the bytes
 * go to a worker or are taken at once, and that it can be destroyed at awkward moments. The tests
 * play the frame loop: they start a load, then poll with short sleeps up to a fixed number of
 * rounds. The last test swaps in a decoder blocked on a promise, so that the end of the loader and
 * the end of the decoder can be put in a known order.
 */
#include "platform/raster/ImageLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/File.h"
#include "platform/raster/ImageDecoder.h"
#include "support/ChildRun.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

const std::string PHOTO = testdata::ORIENTATION + "/branches.jpg";

// A failed read marks the running test as failed but does not stop it; the caller then gets an
// empty vector.
std::vector<uint8_t> photoBytes() {
  Result<std::vector<uint8_t>> bytes = readFile(PHOTO);
  EXPECT_TRUE(bytes.ok()) << PHOTO;
  return bytes ? std::move(bytes).value() : std::vector<uint8_t>{};
}

// Polls as the frame loop would until the loader has answered.
void pollUntilAnswered(ImageLoader& loader) {
  // Gives up after 5000 rounds, so a loader that never answers fails the caller's checks and does
  // not hang the run.
  for (int i = 0; i < 5000 && loader.loading(); ++i) {
    loader.poll();
    if (loader.loading()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ImageLoader, AnswersOnceFromPollWithThePictureOrTheReason) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::vector<uint8_t> good = photoBytes();
  // The first 300 bytes start like the photo but break off early, which makes decoding fail and
  // takes the error path.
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
      // One more poll after the answer: a loader that answered twice would raise the counts
      // checked below.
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
    // The callback destroys the loader whose poll is calling it, and then still writes done
    // through its captures. So poll has to keep the callback alive until it returns and touch no
    // member afterwards.
    loader.reset();
    done = true;
  };
  loader->loadBytes(photoBytes());
  // done is tested before each poll because the pointer is null once the answer has come.
  for (int i = 0; i < 5000 && !done; ++i) {
    loader->poll();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(done);

  // Goes out of scope right after the load starts and is never polled, so no answer may come.
  ImageLoader busy;
  busy.onComplete = [] { FAIL() << "a dropped loader answered"; };
  busy.loadBytes(photoBytes());
}

// A decoder held at a gate the test opens; it says when it has started and when it is done.
struct GatedDecoder {
  std::promise<void> open;
  // Made from open, which therefore has to be declared before it.
  std::shared_future<void> gate = open.get_future().share();
  std::promise<void> started;
  std::promise<void> finished;

  // The returned function shares ownership of the gate, so the promises stay valid for a decoder
  // that outlives its loader. A promise can be set only once, so one object serves a single
  // decode.
  ImageLoader::Decoder decoder(std::shared_ptr<GatedDecoder> self) {
    return [self](std::span<const uint8_t> bytes) {
      self->started.set_value();
      self->gate.wait();
      Result<BitmapData> r = decodeImage(bytes);
      self->finished.set_value();
      return r;
    };
  }
};

TEST(ImageLoader, DroppingItWhileDecodingNeverWaitsForTheDecoder) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::vector<uint8_t> bytes = photoBytes();
  // In a child, so that a drop that waits hangs only the child, which is then killed.
  const testing::ChildOutcome out = testing::runInChild(
      [&bytes] {
        const auto gated = std::make_shared<GatedDecoder>();
        std::future<void> started = gated->started.get_future();
        std::future<void> finished = gated->finished.get_future();
        bool answered = false;
        {
          ImageLoader loader(gated->decoder(gated));
          loader.onComplete = [&] { answered = true; };
          loader.onError = [&](const std::string&) { answered = true; };
          loader.loadBytes(bytes);
          // Without this wait the loader could be dropped before the decoder had begun, and the
          // test would show nothing.
          started.wait();
        }
        // The loader is gone while its decoder still waits at the gate.
        const bool stillDecoding =
            finished.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
        // Opened only after the drop, so a destructor that waited for its decoder would never get
        // here.
        gated->open.set_value();
        finished.wait();
        if (!stillDecoding) return std::string("the decoder ended before the loader was gone");
        return std::string(answered ? "a dropped loader answered" : "dropped");
      },
      int64_t{1} << 30);
  ASSERT_TRUE(out.finished) << "dropping the loader waited for the decoder";
  EXPECT_EQ(out.report, "dropped");
}

}  // namespace
}  // namespace vexelon
