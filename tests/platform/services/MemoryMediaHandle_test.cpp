/*
 * Tests the two ways an in-memory handle gives out its bytes: whole, with bytes() filled at once,
 * and streamed, where each deliverNext() pushes a chunk or the completion through the opened
 * source.
 */
#include "platform/services/MemoryMediaHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexelon {
namespace {

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  // i * 7 alone repeats every 256 bytes; adding i / 256 stretches the period to 65536.
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

TEST(GalleryMediaHandle, AWholeHandleGivesItsBytesAtOnceAndNoByteSource) {
  const std::vector<uint8_t> bytes = counting(1000);
  auto media = MemoryMediaHandle::whole(bytes);
  EXPECT_FALSE(media->isAsync());
  EXPECT_EQ(std::vector<uint8_t>(media->bytes().begin(), media->bytes().end()), bytes);
  EXPECT_EQ(media->open(), nullptr);
  EXPECT_FALSE(media->deliverNext());
}

TEST(GalleryMediaHandle, AStreamedHandleGivesEveryByteInOrderThenCompletes) {
  const std::vector<uint8_t> bytes = counting(150000);
  auto media = MemoryMediaHandle::streamed(bytes, 65536);
  EXPECT_TRUE(media->isAsync());
  EXPECT_TRUE(media->bytes().empty());
  EXPECT_FALSE(media->deliverNext()) << "nothing arrives before it is opened";
  MediaByteSource* source = media->open();
  ASSERT_NE(source, nullptr);
  ByteArray gathered;
  std::vector<std::string> events;
  source->onProgress = [&] {
    events.push_back("progress " + std::to_string(source->bytesAvailable()));
    // Empties the source, so the next progress event counts its own chunk alone: 65536, 65536,
    // then the remaining 18928.
    source->readBytes(gathered);
  };
  // What the photo flow does on completion: closes the handle and lets it go.
  source->onComplete = [&] {
    events.push_back("complete " + std::to_string(gathered.length()));
    media->close();
    // Lets go of the handle while deliverNext() is still running on it, so it has to survive its
    // own release.
    media.reset();
  };
  // media is null after completion, hence the test before the call.
  while (media && media->deliverNext()) {
  }
  EXPECT_EQ(events, (std::vector<std::string>{"progress 65536", "progress 65536", "progress 18928",
                                              "complete 150000"}));
  EXPECT_EQ(std::vector<uint8_t>(gathered.bytes().begin(), gathered.bytes().end()), bytes);
}

}  // namespace
}  // namespace vexelon
