// The work in the editor as a project: reopened on an engine of its own it gives the same
// triangles.
#include <gtest/gtest.h>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "project/ProjectArtwork.h"
#include "support/ShellHarness.h"
#include "support/TriangleDigest.h"

namespace vexelon::testing {
namespace {

class VexelonProject : public ShellTest {};

TEST_F(VexelonProject, TheEditorsWorkReopensAsTheSameTriangles) {
  launchEditor(800, 480);
  Dizor& d = _app->dizor();
  Random::seed(11);
  d.addBounds();
  d.generatorCompositionRandom(250);
  d.triangulize();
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

  auto photo = readPhoto(back->photo);
  ASSERT_TRUE(photo.ok()) << photo.error().message;
  Dizor reopened;
  ASSERT_TRUE(reopened.eat(photo->picture, back->screenWidth, back->screenHeight).ok());
  ASSERT_TRUE(restoreArtwork(reopened, *back).ok());
  reopened.triangulize();
  EXPECT_EQ(triangleDigest(reopened.triangles()), triangleDigest(d.triangles()));
  EXPECT_EQ(reopened.originalSites().size(), d.originalSites().size());
}

TEST_F(VexelonProject, WithoutAPhotoThereIsNoProject) {
  launch();
  EXPECT_FALSE(_app->currentProject().ok());
}

}  // namespace
}  // namespace vexelon::testing
