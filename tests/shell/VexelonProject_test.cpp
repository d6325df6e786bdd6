// The work in the editor as a project: reopened on an engine of its own it gives the same
// triangles.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/services/MemoryMediaHandle.h"
#include "project/ProjectArtwork.h"
#include "support/EnvOverride.h"
#include "support/FakeProgram.h"
#include "support/ShellHarness.h"
#include "support/TriangleDigest.h"

namespace vexelon::testing {
namespace {

// Needs nothing beyond the common harness; the tests share no state of their own.
class VexelonProject : public ShellTest {};

TEST_F(VexelonProject, TheEditorsWorkReopensAsTheSameTriangles) {
  launchEditor(800, 480);
  Dizor& d = _app->dizor();
  // A fixed seed gives the same sites on every run, so a failure can be repeated.
  Random::seed(11);
  d.addBounds();
  d.generatorCompositionRandom(250);
  d.triangulize();
  // Leaves the engine with original sites beside the current ones, so the project has both to
  // carry; the last check compares their number.
  d.capSitesSaveOriginal(0.7);
  _app->triangulizeAndRender();

  auto project = _app->currentProject();
  ASSERT_TRUE(project.ok()) << project.error().message;
  EXPECT_EQ(project->screenWidth, 800);
  EXPECT_EQ(project->screenHeight, 480);
  EXPECT_EQ(project->photoName, "photo.png");  // the harness's photo came as a picture
  EXPECT_FALSE(project->preview.empty());
  auto bytes = writeProjectFile(*project);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto back = readProjectFile(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().message;

  // The photo is read from the project's own bytes, not taken from the running app, so the file
  // has to be complete in itself.
  auto photo = readPhoto(back->photo);
  ASSERT_TRUE(photo.ok()) << photo.error().message;
  // A separate engine that has seen nothing of the editor. It first takes the photo at the saved
  // screen size, then the artwork, and only then triangulates, so the triangles follow from the
  // file alone.
  Dizor reopened;
  ASSERT_TRUE(reopened.eat(photo->picture, back->screenWidth, back->screenHeight).ok());
  ASSERT_TRUE(restoreArtwork(reopened, *back).ok());
  reopened.triangulize();
  EXPECT_EQ(triangleDigest(reopened.triangles()), triangleDigest(d.triangles()));
  EXPECT_EQ(reopened.originalSites().size(), d.originalSites().size());
}

TEST_F(VexelonProject, CtrlSAsksWhereTheFirstTimeThenSavesToTheSameFile) {
  const EnvOverride path("PATH", (_dir / "bin").c_str());
  // Chosen without an extension and with a space in it; the file checked below shows that the
  // shell adds the extension and keeps the space.
  const std::filesystem::path chosen = _dir / "my work";
  writeFakeProgram(_dir, "zenity", chosen.string() + "\n", 0);
  launchEditor();
  Dizor& d = _app->dizor();
  d.addBounds();
  _app->triangulizeAndRender();
  // The chooser runs as a program of its own and needs real time, so each round sleeps as well as
  // running a frame. The rounds are limited, so a save that never ends fails the checks below
  // instead of hanging the run.
  const auto save = [&] {
    _app->onKey("S", KeyModifiers{.ctrl = true});
    for (int i = 0; i < 2000 && _app->saveAsFlow().busy(); ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(8);
  };
  save();
  const std::vector<std::string> args = fakeProgramArguments(_dir, "zenity");
  // Keeps the reads of arguments 3 and 5 inside the list.
  ASSERT_GE(args.size(), 6U);
  EXPECT_EQ(args[3], "--title=Save the project as");
  EXPECT_EQ(args[5], "--file-filter=Vexelon projects | *.vexelon *.VEXELON");
  const std::filesystem::path file = _dir / "my work.vexelon";
  auto first = openProjectFile(file.string());
  ASSERT_TRUE(first.ok()) << first.error().message;
  // The four that addBounds put in.
  EXPECT_EQ(first->sites.size(), 4U);
  // Searching backwards from position 0 can match only at the start, so this asks whether the
  // tooltip begins with the text and a line break; the rest of it is left open.
  EXPECT_EQ(tooltipText().rfind(std::string(Vexelon::PROJECT_SAVED_AS) + "\n", 0), 0U)
      << tooltipText();

  // The second save goes to the same file without asking.
  std::filesystem::remove(_dir / "zenity.args");
  d.addSite(100, 100);
  _app->triangulizeAndRender();
  save();
  // The record of the program's arguments was deleted before this save, so it would exist again
  // only if the chooser had been run.
  EXPECT_FALSE(std::filesystem::exists(_dir / "zenity.args"));
  auto second = openProjectFile(file.string());
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(second->sites.size(), 5U);

  // Without a chooser a new photo's project goes into the pictures folder under a new name.
  std::filesystem::remove_all(_dir / "bin");
  takePhoto();
  frames(4);
  save();
  std::vector<std::string> saved;
  for (const auto& e : std::filesystem::directory_iterator(_dir / "Pictures" / "Vexelon")) {
    saved.push_back(e.path().filename().string());
  }
  // Exactly one file: the new photo's project did not go to the earlier file, nor was it saved
  // twice.
  ASSERT_EQ(saved.size(), 1U);
  EXPECT_EQ(saved[0].rfind("Vexelon_", 0), 0U);
  EXPECT_TRUE(isProjectPath(saved[0]));
}

TEST_F(VexelonProject, AProjectOpensAsTheSameTrianglesStyleAndSettingsInAnotherWindow) {
  launchEditor(800, 480);
  Dizor& d = _app->dizor();
  Random::seed(12);
  d.addBounds();
  d.generatorCompositionRandom(300);
  _app->onKey("RIGHT");  // another style than a new photo's
  frames(4);
  _app->triangulizeAndRender();
  // Taken as a value now, because the engine behind d is destroyed with the app below.
  const uint64_t triangles = triangleDigest(d.triangles());
  const RenderStyleState style = _app->stylePanel().state();
  auto saved = _app->currentProject();
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  const std::vector<uint8_t> file = writeProjectFile(*saved).value();

  _app.reset();
  _stage.reset();
  // A narrower window than the 800 × 480 the work was made in. The digest must match all the same,
  // and the project saved from here must still give 800 as its width.
  launchEditor(640, 480);
  auto media = MemoryMediaHandle::whole(file);
  media->setName("work.vexelon");
  _app->onMediaSelected(media);
  for (int i = 0; i < 400 && _app->acquiring(); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  frames(4);
  ASSERT_FALSE(_app->acquiring());
  EXPECT_EQ(triangleDigest(_app->dizor().triangles()), triangles);
  EXPECT_EQ(_app->stylePanel().state().renderStyle, style.renderStyle);
  // Saved again, it is the same work.
  auto again = _app->currentProject();
  ASSERT_TRUE(again.ok());
  // Compares the sites themselves, not only their number, so a round trip that moved one would
  // fail.
  EXPECT_EQ(again->sites, saved->sites);
  EXPECT_EQ(again->screenWidth, 800);
  EXPECT_EQ(again->photo, saved->photo);

  // Opened from its file, Ctrl+S saves back to it without asking (no chooser is on the path).
  const EnvOverride path("PATH", (_dir / "bin").c_str());
  const std::filesystem::path onDisk = _dir / "kept.vexelon";
  ASSERT_TRUE(writeFileAtomically(onDisk.string(), file).ok());
  auto fromFile = MemoryMediaHandle::whole(file);
  // The name is the full path this time, not a bare file name, which gives Ctrl+S a file to go
  // back to.
  fromFile->setName(onDisk.string());
  _app->onMediaSelected(fromFile);
  frames(4);
  // Makes the work differ from the file already on disk; without it the count below could not tell
  // a real save from none.
  _app->dizor().addSite(5, 5);
  _app->triangulizeAndRender();
  _app->onKey("S", KeyModifiers{.ctrl = true});
  for (int i = 0; i < 2000 && _app->saveAsFlow().busy(); ++i) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  auto resaved = openProjectFile(onDisk.string());
  ASSERT_TRUE(resaved.ok()) << resaved.error().message;
  EXPECT_EQ(resaved->sites.size(), saved->sites.size() + 1);
  // This folder is where a save without a known file ends up when there is no chooser, so its
  // absence shows that the save did not take that way.
  EXPECT_FALSE(std::filesystem::exists(_dir / "Pictures" / "Vexelon"));
}

// On the start screen the request gives an error, not an empty project, so callers have to check
// the result before using it.
TEST_F(VexelonProject, WithoutAPhotoThereIsNoProject) {
  launch();
  EXPECT_FALSE(_app->currentProject().ok());
}

}  // namespace
}  // namespace vexelon::testing
