#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/File.h"
#include "project/ProjectFile.h"
#include "support/CliRunner.h"
#include "support/ScratchDir.h"

namespace vexelon {
namespace {

using nlohmann::json;
using testing::expectUserError;
using testing::ProcessResult;
using testing::runVexelon;

class CliProjectTest : public testing::ScratchDirTest {
 protected:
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
  p.sites = {{0, 0}, {1023, 682}, {5, 9}};
  p.densitySaved = {{5, 9}};
  p.boundsType = 0;
  p.generatorType = 0;
  p.style = 12;
  p.outline = 3;
  p.modifier = ProjectFile::Modifier::Outline;
  p.photo = {1, 2, 3, 4, 5};
  auto bytes = writeProjectFile(p);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  const std::string path = write("My Work.VEXELON", *bytes);

  const ProcessResult r = runVexelon({"inspect", path});
  ASSERT_EQ(r.status, 0) << r.err;
  const json out = json::parse(r.out);
  EXPECT_EQ(out["pictureWidth"], 1024);
  EXPECT_EQ(out["pictureHeight"], 683);
  EXPECT_EQ(out["sites"], 3);
  EXPECT_EQ(out["densitySaved"], 1);
  EXPECT_EQ(out["style"], 13);  // as the user counts them
  EXPECT_EQ(out["styleName"], "ROUNDED BLACK");
  EXPECT_EQ(out["modifier"], "outline");
  EXPECT_EQ(out["photo"]["bytes"], 5);

  std::vector<uint8_t> cut(bytes->begin(), bytes->begin() + 40);
  expectUserError(runVexelon({"inspect", write("cut.vexelon", cut)}), "cut.vexelon");
}

}  // namespace
}  // namespace vexelon
