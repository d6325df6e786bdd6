/*
 * Checks how a clip turns its timeline into a child list and how its frame number moves. The first
 * test files named shapes under ranges of frames, jumps about and compares the names of the
 * children shown, bottom to top. The second steps, loops and sets the frame the way a tween does.
 */
#include "platform/display/MovieClip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Shape.h"

namespace vexelon {
namespace {

std::shared_ptr<Shape> named(const std::string& name) {
  auto s = std::make_shared<Shape>();
  s->setName(name);
  return s;
}

std::vector<std::string> names(const DisplayObjectContainer& c) {
  std::vector<std::string> out;
  for (const auto& child : c.children()) out.push_back(child->name());
  return out;
}

TEST(DisplayMovieClip, EachFrameShowsItsOwnChildrenInTimelineOrder) {
  MovieClip clip(3);
  auto back = named("back");
  auto a = named("a");
  auto b = named("b");
  auto front = named("front");
  clip.addTimelineChild(back, 1, 3);
  clip.addTimelineChild(a, 1, 1);
  clip.addTimelineChild(b, 2, 3);
  clip.addTimelineChild(front, 1, 3);
  auto byCode = named("code");
  clip.addChild(byCode);

  struct Case {
    int goTo, shown;
    std::vector<std::string> children;
  };
  // Frames 0 and 99 lie outside 1 to 3 and land on the nearest end. The shape b was added before
  // front, so on frame 2 it appears beneath front, in the place a had.
  const Case cases[] = {
      {1, 1, {"back", "a", "front", "code"}},  {2, 2, {"back", "b", "front", "code"}},
      {3, 3, {"back", "b", "front", "code"}},  {0, 1, {"back", "a", "front", "code"}},
      {99, 3, {"back", "b", "front", "code"}},
  };
  for (const Case& c : cases) {
    clip.gotoAndStop(c.goTo);
    EXPECT_EQ(clip.currentFrame(), c.shown);
    EXPECT_EQ(names(clip), c.children) << "frame " << c.goTo;
    EXPECT_EQ(clip.getChildByName("a") != nullptr, c.shown == 1);
    EXPECT_EQ(clip.getChildByName("b") != nullptr, c.shown != 1);
  }
  // A child on several frames is one object: its state carries over.
  clip.gotoAndStop(2);
  b->setAlpha(0.25);
  clip.gotoAndStop(3);
  EXPECT_EQ(clip.getChildByName("b"), b.get());
  EXPECT_EQ(b->alpha(), 0.25);
  EXPECT_EQ(a->parent(), nullptr);
}

TEST(DisplayMovieClip, PlayingWrapsAndStepsStop) {
  MovieClip clip(4);
  EXPECT_EQ(clip.currentFrame(), 1);
  EXPECT_FALSE(clip.isPlaying());
  clip.gotoAndPlay(4);
  EXPECT_TRUE(clip.isPlaying());
  clip.nextFrameLooping();
  EXPECT_EQ(clip.currentFrame(), 1);
  clip.nextFrame();
  EXPECT_EQ(clip.currentFrame(), 2);
  EXPECT_FALSE(clip.isPlaying());
  // From frame 2 the first step back reaches 1 and the second stays there; it does not wrap to 4.
  clip.prevFrame();
  clip.prevFrame();
  EXPECT_EQ(clip.currentFrame(), 1);
  // The value is rounded, not cut off: 2.6 gives frame 3.
  clip.setTweenValue(TweenProperty::Frame, 2.6);
  EXPECT_EQ(clip.currentFrame(), 3);
  EXPECT_EQ(clip.tweenValue(TweenProperty::Frame), 3);
}

}  // namespace
}  // namespace vexelon
