/*
 * Holds the artwork that AssetLibrary delivers to what the code placing and driving it relies on.
 * A catalogue states the frames, anchor and named children of each asset, and one parameterised
 * test walks every frame of an asset against its entry. The single tests after it check press
 * areas, text fields and boxes that two assets must share. The last group works on a scratch
 * folder of its own, to check how the artwork folder is chosen, that parsed artwork is kept while
 * each request gets a separate tree, and how failures are reported.
 */
#include "ass/AssetLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/DisplayRenderer.h"
#include "platform/display/TextField.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {
namespace {

// The corner (or centre) by which the code places an asset, where its origin must be.
enum class Anchor { Free, TopLeft, TopRight, BottomLeft, BottomRight, Centre, TopCentre };

// A child that an asset must hold, looked up by name. The frame count also picks the type: above 0
// it must be a MovieClip with exactly that many frames, at 0 a TextField. So {"icon", 6,
// "b_render_mix_mod"} asks for a six-frame clip inside b_render_mix_mod.
struct Child {
  const char* name;
  int frames;                    // 0: a text field
  const char* parent = nullptr;  // the named clip that holds it; nullptr: the asset itself
  int onFrame = 0;               // the asset's frame it belongs to; 0: every frame
};

// What one asset must look like. The children listed are required, but others in the artwork are
// not reported, so an empty list demands nothing.
struct Art {
  const char* name;
  int frames;
  Anchor anchor;
  std::vector<Child> children;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Art.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Art& art, std::ostream* os) {
  *os << art.name;
}

// A function-local static is built on the first call, so the list is ready whenever the suite asks
// for it, whatever the order in which globals are set up. A new asset needs only a new entry here
// to be tested.
const std::vector<Art>& catalogue() {
  static const std::vector<Art> all = {
      {"Title", 1, Anchor::Free, {}},
      {"BGenerator", 1, Anchor::TopRight, {}},
      {"BGeneratorPanel",
       1,
       Anchor::TopRight,
       {{"bg", 1},
        {"bm_canny_edges", 1},
        {"bm_canny_squares", 1},
        {"bm_fractaldiv", 1},
        {"bm_isolines", 1},
        {"bm_thresholdscan", 1},
        {"bm_composition_circles", 1},
        {"bm_composition_random", 1},
        {"bm_composition_lines", 1},
        {"b_density", 1}}},
      {"BRenderStyles", 1, Anchor::BottomLeft, {}},
      {"BRenderStylePanel",
       1,
       Anchor::BottomLeft,
       {{"bg", 1},
        {"tf_render_mode", 0},
        {"b_render_mode_plus", 1},
        {"b_render_mode_minus", 1},
        {"b_render_mix_mod", 1},
        {"icon", 6, "b_render_mix_mod"},
        {"b_render_outline_mod", 1},
        {"icon_outline", 8, "b_render_outline_mod"},
        {"icon_dot", 2, "b_render_outline_mod"}}},
      {"BPenToggle", 65, Anchor::BottomRight, {}},
      {"BgTL", 1, Anchor::TopLeft, {}},
      {"BClear", 25, Anchor::TopLeft, {{"bg", 24}}},
      {"BCamRollLoad", 2, Anchor::TopLeft, {}},
      {"BCamUI", 2, Anchor::TopLeft, {}},
      {"BShare", 2, Anchor::TopLeft, {}},
      {"TutoButton", 1, Anchor::Centre, {}},
      {"ShareAppButton", 1, Anchor::Centre, {}},
      {"SupportButton", 1, Anchor::Centre, {}},
      {"ToolTip", 7, Anchor::Centre, {{"tf", 0}}},
      {"OKSign", 1, Anchor::Centre, {}},
      {"ErrorMessage", 1, Anchor::TopCentre, {{"tf", 0}, {"support_message", 1}}},
      {"WarningCameraRollSave", 1, Anchor::Centre, {}},
      {"SharePanel",
       1,
       Anchor::Centre,
       {{"b_close", 2},
        {"b_export_pdf", 2},
        {"b_save_gallery", 2},
        {"b_share_facebook", 2},
        {"b_share_twitter", 2},
        {"b_share_sinaweibo", 2},
        {"b_share_instagram", 2},
        {"b_share_more", 2}}},
      {"IntroHelper",
       9,
       Anchor::Centre,
       {{"finger_anim", 256, nullptr, 3}, {"zoompan_anim", 128, nullptr, 4}}},
      {"Zone", 1, Anchor::Centre, {}},
      {"Clock", 1, Anchor::Free, {{"pointer", 1}}},
      {"PhotoPicker", 1, Anchor::TopLeft, {{"bg", 1}, {"tf", 0}, {"b_close", 2}, {"cell", 4}}},
      {"CameraPreview", 1, Anchor::TopLeft, {{"tf", 0}, {"b_capture", 2}, {"b_cancel", 2}}},
  };
  return all;
}

// Searches depth first, beginning with root itself, so the first match in child order wins when a
// name occurs twice. Returns null when nothing matches. A parent named in the catalogue may thus
// lie at any depth.
DisplayObject* find(DisplayObject& root, std::string_view name) {
  if (root.name() == name) return &root;
  if (DisplayObjectContainer* c = root.asContainer()) {
    for (const auto& child : c->children()) {
      if (DisplayObject* hit = find(*child, name)) return hit;
    }
  }
  return nullptr;
}

// Strokes reach a pixel past the shapes they outline.
constexpr double SLACK = 1.5;

// Checks that the anchor point of b lies on the origin, within SLACK on each axis. For TopRight
// the right edge and the top must both be near 0, so the box reaches left and down from there: a
// right edge at 1 passes, one at 2 fails. Free checks nothing.
void expectAnchored(const Bounds& b, Anchor anchor, const std::string& where) {
  const double cx = b.x + b.width / 2, cy = b.y + b.height / 2;
  // There is no default case, so a compiler that warns of unhandled enumerators can point out a
  // new Anchor missing here.
  switch (anchor) {
    case Anchor::Free:
      break;
    case Anchor::TopLeft:
      EXPECT_NEAR(b.x, 0, SLACK) << where;
      EXPECT_NEAR(b.y, 0, SLACK) << where;
      break;
    case Anchor::TopRight:
      EXPECT_NEAR(b.right(), 0, SLACK) << where;
      EXPECT_NEAR(b.y, 0, SLACK) << where;
      break;
    case Anchor::BottomLeft:
      EXPECT_NEAR(b.x, 0, SLACK) << where;
      EXPECT_NEAR(b.bottom(), 0, SLACK) << where;
      break;
    case Anchor::BottomRight:
      EXPECT_NEAR(b.right(), 0, SLACK) << where;
      EXPECT_NEAR(b.bottom(), 0, SLACK) << where;
      break;
    case Anchor::Centre:
      EXPECT_NEAR(cx, 0, SLACK) << where;
      EXPECT_NEAR(cy, 0, SLACK) << where;
      break;
    case Anchor::TopCentre:
      EXPECT_NEAR(cx, 0, SLACK) << where;
      EXPECT_NEAR(b.y, 0, SLACK) << where;
      break;
  }
}

// Draws the clip at quarter size on a transparent bitmap and counts the pixels that got any alpha.
// A failure to make the bitmap or to draw gives -1, which fails the caller's "more than 0" just as
// an empty picture does.
int paintedPixels(DisplayObject& clip) {
  const Bounds b = clip.getBounds(nullptr);
  constexpr double SCALE = 0.25;
  // The two extra pixels leave a margin of one on each side. A clip of 400 by 200 gets a bitmap of
  // 102 by 52.
  Result<BitmapData> target =
      BitmapData::create(static_cast<int>(std::ceil(b.width * SCALE)) + 2,
                         static_cast<int>(std::ceil(b.height * SCALE)) + 2, true, 0);
  if (!target) return -1;
  Matrix m;
  m.scale(SCALE, SCALE);
  // The offset is in bitmap pixels, so it comes after the scale. With b.x at -200 the left edge
  // scales to -50 and moves by 51, to column 1.
  m.translate(1 - b.x * SCALE, 1 - b.y * SCALE);
  if (!DisplayRenderer::render(clip, *target, m)) return -1;
  int painted = 0;
  for (int y = 0; y < target->height(); ++y) {
    // Only alpha counts, so black artwork is painted too; each comparison adds 1 or 0.
    for (int x = 0; x < target->width(); ++x) painted += (target->getPixel32(x, y) >> 24) > 0;
  }
  return painted;
}

class AssetLibraryArt : public ::testing::TestWithParam<Art> {};

// Each run makes its own library and clip, so no frame change carries over from one asset to the
// next.
TEST_P(AssetLibraryArt, HasItsFramesChildrenAndAnchorOnEveryFrame) {
  const Art& art = GetParam();
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> made = library.create(art.name);
  ASSERT_TRUE(made.ok()) << made.error().message;
  MovieClip& clip = **made;
  EXPECT_EQ(clip.totalFrames(), art.frames);
  // Frames count from 1, and a new clip must stand still on the first until code moves it.
  EXPECT_EQ(clip.currentFrame(), 1);
  EXPECT_FALSE(clip.isPlaying());
  EXPECT_GT(paintedPixels(clip), 0) << "nothing drawn";

  // Measured before the first gotoAndStop, so this is the box of frame 1 that the later frames are
  // compared with.
  const Bounds first = clip.getBounds(nullptr);
  for (int frame = 1; frame <= clip.totalFrames(); ++frame) {
    clip.gotoAndStop(frame);
    const std::string where = "frame " + std::to_string(frame);
    const Bounds b = clip.getBounds(nullptr);
    expectAnchored(b, art.anchor, where);
    // The code fits controls by their size: a frame change must not resize them.
    if (art.anchor != Anchor::Free) {
      // Both edges may be off by SLACK, so the sizes may differ by up to 3.
      EXPECT_NEAR(b.width, first.width, 2 * SLACK) << where;
      EXPECT_NEAR(b.height, first.height, 2 * SLACK) << where;
    }
    for (const Child& c : art.children) {
      // The entry for finger_anim has onFrame 3, so it is looked for on frame 3 and skipped on the
      // other eight.
      if (c.onFrame != 0 && c.onFrame != frame) continue;
      // Looked up afresh on each frame, as a frame may hold its own instances, the way each
      // ToolTip style has its own tf.
      DisplayObject* holder = c.parent != nullptr ? find(clip, c.parent) : &clip;
      ASSERT_NE(holder, nullptr) << where << ": no " << c.parent;
      ASSERT_NE(holder->asContainer(), nullptr) << c.parent << " is no clip";
      DisplayObject* found = holder->asContainer()->getChildByName(c.name);
      ASSERT_NE(found, nullptr) << where << ": no child " << c.name;
      if (c.frames == 0) {
        EXPECT_NE(dynamic_cast<TextField*>(found), nullptr) << c.name << " is no text field";
      } else {
        auto* child = dynamic_cast<MovieClip*>(found);
        ASSERT_NE(child, nullptr) << c.name << " is no clip";
        EXPECT_EQ(child->totalFrames(), c.frames) << c.name;
      }
    }
  }
}

// Each run is named after its asset, so a failure shows which one it was. GoogleTest takes only
// letters, digits and underscores here and wants each name once, which binds the names in the
// catalogue.
INSTANTIATE_TEST_SUITE_P(Catalogue, AssetLibraryArt, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<Art>& param) {
                           return std::string(param.param.name);
                         });

TEST(AssetLibrary, TheShareButtonTakesPressesOnItsPlateOnly) {
  // It lies above the load button in the top-left group, with its plate in the cell at
  // (160, 160): a press in the load button's cell must pass through it.
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> share = library.create("BShare");
  ASSERT_TRUE(share.ok()) << share.error().message;
  // BShare is anchored by its top-left corner, so its bounding box spans all three points. The
  // first two can miss only when the test goes by the shape and not by the box.
  EXPECT_FALSE((*share)->hitTestPoint(75, 75, true));
  EXPECT_FALSE((*share)->hitTestPoint(235, 75, true));
  EXPECT_TRUE((*share)->hitTestPoint(235, 235, true));
}

TEST(AssetLibrary, GeneratorButtonsWithASettingShowItInTheirOwnField) {
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> panel = library.create("BGeneratorPanel");
  ASSERT_TRUE(panel.ok()) << panel.error().message;
  struct Case {
    const char* button;
    bool hasField;
  };
  // Checked both ways: a button without a setting must have no "tf" either.
  const Case cases[] = {{"bm_canny_edges", false},
                        {"bm_canny_squares", true},
                        {"bm_fractaldiv", false},
                        {"bm_isolines", true},
                        {"bm_thresholdscan", true},
                        {"bm_composition_circles", false},
                        {"bm_composition_random", false},
                        {"bm_composition_lines", false},
                        {"b_density", true}};
  for (const Case& c : cases) {
    auto* button = (*panel)->getChild<MovieClip>(c.button);
    ASSERT_NE(button, nullptr) << c.button;
    EXPECT_EQ(button->getChild<TextField>("tf") != nullptr, c.hasField) << c.button;
  }
  // The background takes the presses between the buttons, so it must lie under them.
  auto* bg = (*panel)->getChild<MovieClip>("bg");
  ASSERT_NE(bg, nullptr);
  // Index 0 is the back of the display list, and later children lie above it.
  EXPECT_EQ((*panel)->getChildIndex(*bg), 0) << "the background lies under the buttons";
}

TEST(AssetLibrary, TooltipStylesEachHoldTheirOwnFieldAndCentreTheirLabels) {
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> made = library.create("ToolTip");
  ASSERT_TRUE(made.ok()) << made.error().message;
  MovieClip& tip = **made;
  std::vector<const TextField*> fields;
  for (int style = 1; style <= tip.totalFrames(); ++style) {
    tip.gotoAndStop(style);
    auto* tf = tip.getChild<TextField>("tf");
    ASSERT_NE(tf, nullptr) << "style " << style;
    fields.push_back(tf);
  }
  // Index 0 holds the field of style 1, with which each later style is compared.
  for (size_t i = 1; i < fields.size(); ++i) EXPECT_NE(fields[i], fields[0]);

  // The banner is placed by its origin: one-line names on style 1 and two-line names on
  // style 2 sit centred on it.
  struct Case {
    int style;
    const char* text;
  };
  const Case cases[] = {{1, "SPACE FRACTAL DIVISION"}, {2, "STAINED GLASS\nWHITE"}};
  for (const Case& c : cases) {
    tip.gotoAndStop(c.style);
    // Fetched after the frame change, since each style has its own field and the text must go into
    // the one now showing.
    auto* tf = tip.getChild<TextField>("tf");
    ASSERT_NE(tf, nullptr);
    tf->setText(c.text);
    // Measured after setText and in the banner's space, so both the text's size and the field's
    // place count. A box from -100 to 102 has its centre at 1 and passes.
    const Bounds b = tf->getBounds(&tip);
    EXPECT_NEAR(b.x + b.width / 2, 0, 2) << c.text;
    EXPECT_NEAR(b.y + b.height / 2, 0, 4) << c.text;
  }
}

TEST(AssetLibrary, EveryShareButtonTakesThePressesOnItsOwnPlate) {
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> made = library.create("SharePanel");
  ASSERT_TRUE(made.ok()) << made.error().message;
  MovieClip& panel = **made;
  std::vector<MovieClip*> buttons;
  for (const char* name :
       {"b_close", "b_export_pdf", "b_save_gallery", "b_share_facebook", "b_share_twitter",
        "b_share_sinaweibo", "b_share_instagram", "b_share_more"}) {
    buttons.push_back(panel.getChild<MovieClip>(name));
    // Stops at a missing button, so the loops below never meet a null pointer.
    ASSERT_NE(buttons.back(), nullptr) << name;
  }
  // A press anywhere on one button must reach that one alone: the plates may not overlap.
  for (const MovieClip* pressed : buttons) {
    const Bounds b = pressed->getBounds(&panel);
    EXPECT_TRUE(pressed->hitTestPoint(b.x + b.width / 2, b.y + b.height / 2, true))
        << pressed->name();
    for (const MovieClip* other : buttons) {
      if (other == pressed) continue;
      const Bounds o = other->getBounds(&panel);
      // Two boxes are apart when one ends before the other begins on either axis. Touching edges
      // pass: a plate ending at x = 100 may have a neighbour starting at 100.
      const bool apart =
          o.x >= b.right() || b.x >= o.right() || o.y >= b.bottom() || b.y >= o.bottom();
      EXPECT_TRUE(apart) << pressed->name() << " overlaps " << other->name();
    }
  }
}

TEST(AssetLibrary, IntroCardsFitTheirZoneAndTheMovingHintsStayOnTheirCards) {
  AssetLibrary library;
  Result<std::shared_ptr<MovieClip>> cards = library.create("IntroHelper");
  Result<std::shared_ptr<MovieClip>> zone = library.create("Zone");
  Result<std::shared_ptr<MovieClip>> clock = library.create("Clock");
  // All three must have loaded before any of them is dereferenced below.
  ASSERT_TRUE(cards.ok() && zone.ok() && clock.ok());
  // The cards take the zone's scale and place, so the two must be drawn to the same box.
  const Bounds c = (*cards)->getBounds(nullptr), z = (*zone)->getBounds(nullptr);
  EXPECT_NEAR(c.x, z.x, SLACK);
  EXPECT_NEAR(c.y, z.y, SLACK);
  EXPECT_NEAR(c.width, z.width, 2 * SLACK);
  EXPECT_NEAR(c.height, z.height, 2 * SLACK);

  // The zoom-and-pan hint is placed by code on a circle of radius 12 about (-160, -160): its
  // picture must then lie about the middle of the card, not in a corner of it.
  (*cards)->gotoAndStop(4);
  auto* hint = (*cards)->getChild<MovieClip>("zoompan_anim");
  ASSERT_NE(hint, nullptr);
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double theta = quarter * std::numbers::pi / 2;
    // Four points on the circle: theta 0 gives (-160, -148), a quarter turn further gives (-148,
    // -160).
    hint->setPosition(-160 + 12 * std::sin(theta), -160 + 12 * std::cos(theta));
    const Bounds b = hint->getBounds(cards->get());
    // The cards are anchored by their centre, so this is the distance of the hint's middle from
    // the card's. On a card 400 wide it must stay below 100.
    EXPECT_LT(std::hypot(b.x + b.width / 2, b.y + b.height / 2), 0.25 * c.width) << theta;
  }

  // Code sets the pointer's distance from the clock's centre and turns the clock: the pointer
  // must be drawn about its own origin.
  auto* pointer = (*clock)->getChild<MovieClip>("pointer");
  ASSERT_NE(pointer, nullptr);
  // Taken in the pointer's own space, so where the clock holds it makes no difference.
  const Bounds p = pointer->getBounds(pointer);
  EXPECT_NEAR(p.x + p.width / 2, 0, SLACK);
  EXPECT_NEAR(p.y + p.height / 2, 0, SLACK);
}

// Gives each test a scratch folder, and puts the environment variable back afterwards so that
// later tests in the process find it as it was.
class AssetLibraryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folder.
    _dir = std::filesystem::temp_directory_path() /
           ("vexelon-assets-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(_dir);
    if (const char* was = std::getenv(AssetLibrary::FOLDER_VARIABLE)) _variable = was;
  }
  // GoogleTest runs this after a fatal failure in the test body too. An empty _variable means it
  // was unset or empty before, and it is then unset.
  void TearDown() override {
    if (_variable.empty()) {
      ::unsetenv(AssetLibrary::FOLDER_VARIABLE);
    } else {
      ::setenv(AssetLibrary::FOLDER_VARIABLE, _variable.c_str(), 1);
    }
    std::filesystem::remove_all(_dir);
  }
  // The file may include a path below the scratch folder, but its folders must exist already, as
  // ofstream makes none. The stream is a temporary, so the file is closed and complete on return.
  void write(const std::string& file, const std::string& text) {
    std::ofstream(_dir / file) << text;
  }

  std::filesystem::path _dir;
  std::string _variable;
};

// Two groups, frame-1 and frame-2, make a clip of two frames.
const char* const TWO_FRAMES =
    "<svg xmlns='http://www.w3.org/2000/svg'><g id='frame-1'><rect width='4' height='4'/></g>"
    "<g id='frame-2'><rect width='8' height='8'/></g></svg>";

TEST_F(AssetLibraryFolder, TheVariableNamesTheFolderAndEachRequestGetsItsOwnTree) {
  write("Spot.svg", TWO_FRAMES);
  ::setenv(AssetLibrary::FOLDER_VARIABLE, _dir.c_str(), 1);
  AssetLibrary library;
  // The library was given no folder, so this one can only come from the variable set above.
  EXPECT_EQ(library.folder(), _dir.string());
  Result<std::shared_ptr<MovieClip>> a = library.create("Spot");
  ASSERT_TRUE(a.ok()) << a.error().message;
  // Parsed once: the file is not read again.
  std::filesystem::remove(_dir / "Spot.svg");
  Result<std::shared_ptr<MovieClip>> b = library.create("Spot");
  ASSERT_TRUE(b.ok()) << b.error().message;
  // The parsed artwork is shared but the trees are not: moving one clip to frame 2 must leave the
  // other on frame 1.
  EXPECT_NE(a->get(), b->get());
  (*a)->gotoAndStop(2);
  EXPECT_EQ((*b)->currentFrame(), 1);
  EXPECT_EQ((*b)->totalFrames(), 2);
}

TEST_F(AssetLibraryFolder, MissingBrokenOrOddlyNamedArtworkGivesAnErrorNamingIt) {
  write("Broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><g id='frame-2'/></svg>");
  write("NotSvg.svg", "plain text");
  AssetLibrary library(_dir.string());
  struct Case {
    const char* name;
    const char* mentions;
  };
  // Each name fails in its own way: no such file, artwork that starts at frame-2, text that is no
  // SVG, a name that steps out of the folder, and an empty name, which the message shows as a pair
  // of quotes.
  const Case cases[] = {
      {"Nowhere", "Nowhere.svg"}, {"Broken", "Broken"}, {"NotSvg", "NotSvg"},
      {"../Broken", "../Broken"}, {"", "\"\""},
  };
  for (const Case& c : cases) {
    Result<std::shared_ptr<MovieClip>> made = library.create(c.name);
    ASSERT_FALSE(made.ok()) << c.name;
    EXPECT_NE(made.error().message.find(c.mentions), std::string::npos) << made.error().message;
  }
  // A failure is not remembered: the artwork loads once it is there.
  write("Nowhere.svg", TWO_FRAMES);
  EXPECT_TRUE(library.create("Nowhere").ok());
}

// An installed program takes the artwork installed with it, wherever the prefix is; the
// variable overrides that, and a program without it falls back to the build's folder.
TEST_F(AssetLibraryFolder, TheArtworkInstalledBesideTheProgramWinsOverTheBuildsFolder) {
  namespace fs = std::filesystem;
  // Three prefixes: usr has the artwork folder, opt has a plain file in its place, and bare has
  // nothing there.
  const fs::path withArt = _dir / "usr";
  fs::create_directories(withArt / "bin");
  fs::create_directories(withArt / "share/vexelon/art");
  const fs::path artIsAFile = _dir / "opt";
  fs::create_directories(artIsAFile / "share/vexelon");
  write("opt/share/vexelon/art", "not a folder");
  const fs::path bare = _dir / "bare";
  fs::create_directories(bare / "bin");

  // With neither a variable nor a program path, what is left is the build's folder, the fallback
  // expected below.
  const std::string build = AssetLibrary::folderFor(nullptr, "");
  const std::string installed = (withArt / "share/vexelon/art").string();
  // Were the two equal, the cases could not tell which rule had chosen the folder.
  ASSERT_NE(build, installed);
  struct Case {
    const char* variable;
    fs::path program;
    std::string expected;
  };
  // No program file is made, so the answer rests on the path alone: from usr/bin/vexelon it leads
  // to usr/share/vexelon/art. An empty variable counts as unset, while a set one is returned as it
  // stands, even though /elsewhere/art is not created here.
  const Case cases[] = {
      {nullptr, withArt / "bin/vexelon", installed},
      {"", withArt / "bin/vexelon", installed},
      {"/elsewhere/art", withArt / "bin/vexelon", "/elsewhere/art"},
      {"/elsewhere/art", "", "/elsewhere/art"},
      {nullptr, bare / "bin/vexelon", build},
      {nullptr, artIsAFile / "bin/vexelon", build},
      {nullptr, withArt / "vexelon", build},  // not in a bin folder beside share
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AssetLibrary::folderFor(c.variable, c.program.string()), c.expected)
        << (c.variable ? c.variable : "(unset)") << ", " << c.program;
  }
}

}  // namespace
}  // namespace vexelon
