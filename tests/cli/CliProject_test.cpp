/*
 * Follows a project file through the command line: inspecting one, saving one from a render, and
 * rendering it again. The first test builds a ProjectFile in memory and writes it out; the others
 * let the program save it with --save-project. Reopening must give the same picture byte for byte,
 * which is why both renders get the same seed, and options that clash with what a project holds
 * must be refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "project/ProjectFile.h"
#include "support/CliRunner.h"
#include "support/ScratchDir.h"
#include "support/TestData.h"

namespace vexelon {
namespace {

using nlohmann::json;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runVexelon;

class CliProjectTest : public testing::ScratchDirTest {
 protected:
  // Puts bytes into the scratch folder and returns the full path, ready to be used as an argument.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (_dir / name).string();
    EXPECT_TRUE(writeFileAtomically(path, bytes).ok());
    return path;
  }
};

TEST_F(CliProjectTest, InspectSummarisesAProjectAndRefusesADamagedOneInOneLine) {
  ProjectFile p;
  p.screenWidth = 1024;
  p.screenHeight = 768;
  p.pictureWidth = 1024;
  p.pictureHeight = 683;
  // The second site is the last pixel of a 1024 × 683 picture, so both corners of the valid range
  // are covered.
  p.sites = {{0, 0}, {1023, 682}, {5, 9}};
  p.densitySaved = {{5, 9}};
  p.boundsType = 0;
  p.generatorType = 0;
  p.style = 12;
  p.outline = 3;
  p.modifier = ProjectFile::Modifier::Outline;
  // These five bytes are no real picture. Inspecting still succeeds and reports their number, so
  // it does not depend on decoding the photo.
  p.photo = {1, 2, 3, 4, 5};
  auto bytes = writeProjectFile(p);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  // The space and the upper-case ending are deliberate: the file must still be recognised as a
  // project.
  const std::string path = write("My Work.VEXELON", *bytes);

  const ProcessResult r = runVexelon({"inspect", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["pictureWidth"], 1024);
  EXPECT_EQ(out["pictureHeight"], 683);
  EXPECT_EQ(out["sites"], 3);
  EXPECT_EQ(out["densitySaved"], 1);
  // The file counts styles from 0 and the user from 1, so the stored 12 is shown as 13.
  EXPECT_EQ(out["style"], 13);  // as the user counts them
  EXPECT_EQ(out["styleName"], "ROUNDED BLACK");
  EXPECT_EQ(out["modifier"], "outline");
  EXPECT_EQ(out["photo"]["bytes"], 5);

  // The first 40 bytes alone make a project that breaks off early.
  std::vector<uint8_t> cut(bytes->begin(), bytes->begin() + 40);
  expectUserError(runVexelon({"inspect", write("cut.vexelon", cut)}), "cut.vexelon");
}

// 70 × 50 stored, turned upright to 50 × 70: reopened, it is turned the same way.
const std::string PHOTO = testdata::ORIENTATION + "/orientation_6.jpg";

TEST_F(CliProjectTest, ASavedProjectRendersThePicturesOfTheRenderThatSavedIt) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string project = (_dir / "work.vexelon").string();
  const struct {
    std::vector<std::string> options;
  } cases[] = {
      {{"--style", "13", "--mix", "3"}},
      {{"--generator", "squares", "--setting", "5", "--style", "6", "--outline", "4", "--screen",
        "640x480", "--preview"}},
      {{"--generator", "canny", "--density", "0.5", "--style", "2"}},
  };
  for (const auto& c : cases) {
    // Renders the photo straight to a picture and saves the project in the same run.
    std::vector<std::string> direct = {
        "render",         PHOTO,  "--seed", "9", "-o", (_dir / "direct.png").string(),
        "--save-project", project};
    direct.insert(direct.end(), c.options.begin(), c.options.end());
    const ProcessResult made = runVexelon(direct);
    ASSERT_EQ(made.status, 0) << made.err;
    // Style, generator and the other choices are left out, so they can come from the project
    // alone. The seed is given again to match the first render.
    std::vector<std::string> again = {"render", project, "--seed",
                                      "9",      "-o",    (_dir / "again.png").string()};
    // --preview belongs to the command and not to the project, so it is repeated for the case that
    // used it.
    if (std::find(c.options.begin(), c.options.end(), "--preview") != c.options.end()) {
      again.emplace_back("--preview");
    }
    const ProcessResult reopened = runVexelon(again);
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    auto a = readFile((_dir / "direct.png").string());
    auto b = readFile((_dir / "again.png").string());
    ASSERT_TRUE(a.ok() && b.ok());
    // Compares the encoded files, so even one differing pixel fails.
    EXPECT_EQ(*a, *b) << c.options.front();
  }
  // The project keeps the photo's file as it was read.
  auto kept = openProjectFile(project);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_EQ(kept->photo, readFile(PHOTO).value());
  // The name kept is "photo.jpg", not the photo's own orientation_6.jpg.
  EXPECT_EQ(kept->photoName, "photo.jpg");
  EXPECT_FALSE(kept->preview.empty());
}

TEST_F(CliProjectTest, WhatAProjectBringsItselfCannotBeGivenBesideIt) {
  VEXELON_REQUIRE_FILE(PHOTO);
  const std::string project = (_dir / "p.vexelon").string();
  ASSERT_EQ(runVexelon({"render", PHOTO, "--save-project", project}).status, 0);
  const std::string out = (_dir / "x.png").string();
  // The first two rows give options that a project settles itself. The others cover several inputs
  // at once, a photo from standard input and a wrong file ending.
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"render", project, "--generator", "canny", "-o", out}, "its own sites and screen"},
      {{"render", project, "--screen", "640x480", "-o", out}, "its own sites and screen"},
      {{"render", project, project, "--out-dir", _dir.string()}, "goes alone"},
      {{"render", "-", "--save-project", project}, "not standard input"},
      {{"render", PHOTO, "--save-project", (_dir / "p.zip").string()}, "must end in .vexelon"},
  };
  for (const auto& c : cases) expectUserError(runVexelon(c.args), c.names);
  // The first two commands name this output; being refused, they must not have created it.
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace vexelon
