// The engine's artwork state taken out and put back, its differences, and the bounded history
// built on them.
#include "engine/EditHistory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ArtworkDelta.h"
#include "engine/ArtworkState.h"
#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "support/EngineFixture.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;
using testing::positionPicture;

// Stands for what the shell keeps with each step. Equality matters, because a changed tag alone is
// enough to make a step.
struct Tag {
  int value = 0;
  bool operator==(const Tag&) const = default;
};

struct Edit {
  const char* name;
  std::function<void(Dizor&)> run;
};

// Edits of every kind the engine knows, each leaving state the next ones depend on: the saved
// list of the density steps, the border type, stamps that overwrite neighbours' stamps.
const std::vector<Edit>& edits() {
  // Built once, on the first call, so an index names the same edit in every loop of a test.
  static const std::vector<Edit> all = {
      {"random generator", [](Dizor& d) { d.generatorCompositionRandom(1500); }},
      {"density half", [](Dizor& d) { d.capSitesSaveOriginal(0.5); }},
      {"stroke",
       [](Dizor& d) {
         // Stays inside the 240 x 160 picture: x runs from 10 to 209 and y from 40 to 89.
         for (int i = 0; i < 200; ++i) d.drawSite(10 + i, 40 + (i * 7) % 50);
       }},
      {"density quarter", [](Dizor& d) { d.capSitesSaveOriginal(0.25); }},
      {"density full", [](Dizor& d) { d.capSitesSaveOriginal(1); }},
      {"gum", [](Dizor& d) { d.gumSites(100, 60, 30 * 30); }},
      {"tap", [](Dizor& d) { d.toggleSite(150, 100); }},
      {"clear and border",
       [](Dizor& d) {
         d.clearSites();
         d.boundsType = 2;
         d.addBounds();
       }},
      {"canny", [](Dizor& d) { d.generatorCannyEdges(); }},
      {"style",
       [](Dizor& d) {
         // Changes render settings and no sites, so undoing this edit depends on those settings
         // being put back too.
         d.renderFillType = Fill::Gradient;
         d.renderOriginalDarkening = 0.5;
       }},
  };
  return all;
}

class EditHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Random::seed(11);
    eatAtScaleOne(d, positionPicture(240, 160));
  }
  // Triangulates anew before rendering, so the pixels follow the sites of the moment and not an
  // earlier triangulation. It draws into a bitmap of its own and returns a copy of the pixels.
  std::vector<uint32_t> picture() {
    d.triangulize();
    BitmapData out = testing::makePicture(d.w(), d.h(), false, 0);
    EXPECT_TRUE(d.render(out, d.originalScreenSizeBmd, RenderQuality::High, 1).ok());
    return {out.pixels().begin(), out.pixels().end()};
  }
  Dizor d;
};

TEST_F(EditHistoryTest, UndoAndRedoRestoreTheStateAndThePictureExactly) {
  EditHistory<Tag> history;
  history.reset(d, {0});
  // states[0] and pictures[0] come before any edit, so edit i leads from index i to index i + 1.
  std::vector<ArtworkState> states{d.captureArtwork()};
  std::vector<std::vector<uint32_t>> pictures{picture()};
  for (size_t i = 0; i < edits().size(); ++i) {
    edits()[i].run(d);
    // The first edit carries the same tag as the reset, 0, so there it must be the artwork that
    // makes the step.
    ASSERT_TRUE(history.record(d, {static_cast<int>(i)})) << edits()[i].name;
    states.push_back(d.captureArtwork());
    pictures.push_back(picture());
  }
  ASSERT_EQ(history.undoCount(), edits().size());
  // The test comes before the decrement, so the unsigned index visits 9 down to 0 for the ten
  // edits and the body never sees it wrapped.
  for (size_t i = edits().size(); i-- > 0;) {
    SCOPED_TRACE(std::string("undo ") + edits()[i].name);
    // Undo returns the tag of the state it arrives at, not of the edit it takes back: undoing edit
    // 3 gives 2, and undoing edit 0 gives the 0 from the reset.
    EXPECT_EQ(history.undo(d).value, i == 0 ? 0 : static_cast<int>(i) - 1);
    EXPECT_TRUE(d.captureArtwork() == states[i]);
    EXPECT_TRUE(picture() == pictures[i]);
  }
  EXPECT_FALSE(history.canUndo());
  for (size_t i = 0; i < edits().size(); ++i) {
    SCOPED_TRACE(std::string("redo ") + edits()[i].name);
    EXPECT_EQ(history.redo(d).value, static_cast<int>(i));
    EXPECT_TRUE(d.captureArtwork() == states[i + 1]);
    EXPECT_TRUE(picture() == pictures[i + 1]);
  }
  EXPECT_FALSE(history.canRedo());

  // Undone, the engine edits on as it did from that state: the density steps find the saved
  // list they found then.
  for (int i = 0; i < 6; ++i) history.undo(d);
  // Ten edits less six leaves states[4], just after "density quarter". Edit 4, "density full",
  // must therefore lead to states[5].
  ASSERT_EQ(d.mustSaveSitesBeforeChangingDensity(), 0);
  edits()[4].run(d);
  EXPECT_TRUE(d.captureArtwork() == states[5]);
  // A new edit drops what could be redone.
  EXPECT_TRUE(history.record(d, {99}));
  EXPECT_FALSE(history.canRedo());
}

TEST_F(EditHistoryTest, AnEditThatChangesNothingIsNoStep) {
  EditHistory<Tag> history;
  d.generatorCompositionRandom(300);
  // The generated sites are the baseline here and not a step, which is why the count at the end is
  // 1.
  history.reset(d, {1});
  d.drawSite(d.sites().front()->x, d.sites().front()->y);  // taken: nothing drawn
  EXPECT_FALSE(history.record(d, {1}));
  EXPECT_TRUE(history.record(d, {2}));  // the shell's part alone changed
  EXPECT_EQ(history.undoCount(), 1u);
}

TEST_F(EditHistoryTest, TheBoundDropsTheOldestStepsFirst) {
  EditHistory<Tag> history(200 << 10);
  history.reset(d, {});
  for (int i = 0; i < 40; ++i) {
    d.generatorCompositionRandom(400);
    history.record(d, {i});
    EXPECT_LE(history.bytes(), size_t{200} << 10);
  }
  ASSERT_GT(history.undoCount(), 0u);
  // At least one of the 40 steps must have been dropped, or the bound was never reached and the
  // test shows nothing.
  ASSERT_LT(history.undoCount(), 40u);
  const ArtworkState last = d.captureArtwork();
  // What is left undoes to the states just before the last steps, never further.
  const size_t kept = history.undoCount();
  // The count is taken beforehand, since the redo loop needs the same number once nothing is left
  // to undo.
  for (size_t i = 0; i < kept; ++i) history.undo(d);
  EXPECT_FALSE(history.canUndo());
  EXPECT_FALSE(d.captureArtwork() == last);
  for (size_t i = 0; i < kept; ++i) history.redo(d);
  EXPECT_TRUE(d.captureArtwork() == last);
}

TEST_F(EditHistoryTest, ADeltaTurnsEitherStateIntoTheOther) {
  d.generatorCompositionRandom(800);
  const ArtworkState a = d.captureArtwork();
  d.gumSites(120, 80, 40 * 40);
  d.drawSite(3, 3);
  const ArtworkState b = d.captureArtwork();
  const ArtworkDelta delta = ArtworkDelta::between(a, b);
  EXPECT_FALSE(delta.empty());
  // A delta has to cost far less than a whole state, here under a quarter, when an edit touches
  // only part of the sites.
  EXPECT_LT(delta.bytes(), a.bytes() / 4);
  ArtworkState s = a;
  // true leads from a to b and false back again. Each call starts from the state the previous one
  // left, so the order matters.
  delta.apply(s, true);
  EXPECT_TRUE(s == b);
  delta.apply(s, false);
  EXPECT_TRUE(s == a);
  EXPECT_TRUE(ArtworkDelta::between(a, a).empty());
}

TEST_F(EditHistoryTest, AStateOfAnotherPictureIsRefusedAndChangesNothing) {
  d.generatorCompositionRandom(500);
  const ArtworkState mine = d.captureArtwork();
  Dizor other;
  eatAtScaleOne(other, positionPicture(100, 80));
  other.generatorCompositionRandom(50);
  const ArtworkState before = other.captureArtwork();
  // The state belongs to a 240 x 160 picture and this engine holds one of 100 x 80. The refusal
  // has to come before anything is written, as the comparison with the earlier capture shows.
  const Status s = other.restoreArtwork(mine);
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message.find("240 x 160"), std::string::npos) << s.error().message;
  EXPECT_TRUE(other.captureArtwork() == before);

  // A fresh engine with an equal picture takes the state, though it never ran the generator
  // itself.
  Dizor same;
  eatAtScaleOne(same, positionPicture(240, 160));
  ASSERT_TRUE(same.restoreArtwork(mine).ok());
  EXPECT_TRUE(same.captureArtwork() == mine);
}

}  // namespace
}  // namespace vexelon
