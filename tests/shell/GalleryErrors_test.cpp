/*
 * Checks how GalleryErrors passes a gallery's errors on to a photo handler and a share handler.
 * attach() takes the gallery's single onError slot, the failed action decides which handlers hear
 * of an error, and detach() or the destructor empties the slot again.
 */
#include "shell/GalleryErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/GalleryErrorCode.h"
#include "platform/services/GalleryFailure.h"
#include "support/ShellHarness.h"

namespace vexelon {
namespace {

using Action = GalleryFailure::Action;

TEST(GalleryErrors, SendsAFailedReadToThePhotoFlowAndTheRestToBoth) {
  const struct {
    const char* name;
    Action action;
    bool share;
  } cases[] = {
      {"read", Action::Read, false},
      {"save", Action::Save, true},
      {"unnamed", Action::Unknown, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RecordingServices::Gallery gallery;
    GalleryErrors errors;
    std::vector<std::string> heard;
    // One handler notes the path and the other the reason, so the strings show who was called, in
    // what order, and that the failure's details came through.
    errors.setPhotoHandler([&](int code, const GalleryFailure& failure) {
      heard.push_back("photo " + std::to_string(code) + " " + failure.path);
    });
    errors.setShareHandler([&](int code, const GalleryFailure& failure) {
      heard.push_back("share " + std::to_string(code) + " " + failure.reason);
    });
    errors.attach(gallery);
    gallery.fail(GalleryErrorCode::IO_ERROR, {c.action, "/p/a.png", "denied"});
    gallery.poll();
    // The photo handler hears of each of the three actions and comes first; a failed read stops
    // there.
    std::vector<std::string> expected = {"photo 2038 /p/a.png"};
    if (c.share) expected.emplace_back("share 2038 denied");
    EXPECT_EQ(heard, expected);
  }
}

TEST(GalleryErrors, GivesTheSlotBackEmpty) {
  testing::RecordingServices::Gallery gallery;
  int heard = 0;
  {
    GalleryErrors errors;
    errors.setShareHandler([&](int, const GalleryFailure&) { ++heard; });
    errors.attach(gallery);
    EXPECT_EQ(errors.gallery(), &gallery);
    ASSERT_TRUE(gallery.onError);
    errors.detach();
    EXPECT_FALSE(gallery.onError);
    EXPECT_EQ(errors.gallery(), nullptr);
    // Attached again so that the slot is taken when the scope ends, which leaves it to the
    // destructor to empty it.
    errors.attach(gallery);
  }
  // Gone with the router: an error after it reaches no one.
  EXPECT_FALSE(gallery.onError);
  gallery.fail(GalleryErrorCode::NO_SPACE);
  gallery.poll();
  EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace vexelon
