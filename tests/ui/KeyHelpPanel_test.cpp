#include "ui/KeyHelpPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/display/Stage.h"
#include "platform/display/TextField.h"
#include "shell/Vexelon.h"

namespace vexelon {
namespace {

// Legible: the card stays inside the screen with a margin, its text is large enough to read,
// and no two lines, nor a key and its meaning, overlap. On a tall phone-shaped window too.
TEST(KeyHelpPanel, TheCardFitsAndReadsOnEveryScreen) {
  const struct {
    int w, h;
    double minSize;
  } screens[] = {{800, 1280, 20}, {1280, 800, 20}, {640, 480, 14}, {2560, 1600, 24}, {360, 640, 9}};
  for (const auto& s : screens) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    Stage stage(s.w, s.h);
    auto panel = std::make_shared<KeyHelpPanel>(Vexelon::KEY_HELP);
    stage.addChild(panel);
    panel->layout(s.w, s.h);
    const Bounds card = panel->card();
    EXPECT_GE(card.x, 0.04 * s.w);
    EXPECT_LE(card.right(), 0.96 * s.w);
    EXPECT_GE(card.y, 0.04 * s.h);
    EXPECT_LE(card.bottom(), 0.96 * s.h);
    EXPECT_GE(panel->textSize(), s.minSize);

    std::vector<Bounds> lines;
    for (const auto& f : panel->fields()) {
      const Bounds b = f->getBounds(&stage);
      ASSERT_FALSE(b.empty()) << f->text();
      EXPECT_GE(b.x, card.x + 4) << f->text();
      EXPECT_LE(b.right(), card.right() - 4) << f->text();
      EXPECT_GE(b.y, card.y + 4) << f->text();
      EXPECT_LE(b.bottom(), card.bottom() - 4) << f->text();
      for (const Bounds& other : lines) {
        const bool apart = b.right() <= other.x || other.right() <= b.x || b.bottom() <= other.y ||
                           other.bottom() <= b.y;
        EXPECT_TRUE(apart) << f->text();
      }
      lines.push_back(b);
    }
  }
}

TEST(KeyHelpPanel, KeysAndMeaningsStandInTwoColumns) {
  Stage stage(800, 1280);
  auto panel =
      std::make_shared<KeyHelpPanel>("G   generators\nRight / Left   next style\n\nA note");
  stage.addChild(panel);
  panel->layout(800, 1280);
  std::vector<std::string> texts;
  for (const auto& f : panel->fields()) texts.push_back(f->text());
  EXPECT_EQ(texts, (std::vector<std::string>{KeyHelpPanel::TITLE, "G", "generators", "Right / Left",
                                             "next style", "A note", KeyHelpPanel::CLOSE_HINT}));
  const auto& f = panel->fields();
  // The meanings start in one column, right of the widest key.
  EXPECT_DOUBLE_EQ(f[2]->x(), f[4]->x());
  EXPECT_GT(f[2]->x(), f[3]->getBounds(&stage).right());
  EXPECT_DOUBLE_EQ(f[1]->x(), f[3]->x());
  // The empty line leaves a gap before the note.
  EXPECT_GT(f[5]->y() - f[4]->y(), 1.5 * (f[4]->y() - f[2]->y()));
}

}  // namespace
}  // namespace vexelon
