// A project of a 24 MP photo with 6000 sites: saved (its preview made, the archive built and
// written) and opened (read, its photo decoded and fitted, its artwork put back and
// triangulated), beside opening the photo itself (decoded and fitted).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PhotoScene.h"
#include "camera/PhotoReader.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/Resized.h"
#include "project/ProjectArtwork.h"

namespace vexelon::bench {
namespace {

// 6000 × 4000 is 24,000,000 pixels, the 24 MP that the benchmark names give.
constexpr int W24 = 6000;
constexpr int H24 = 4000;

// The JPEG bytes are held apart from the project, so that opening the bare photo needs neither the
// archive nor the disk.
struct Project24 {
  std::vector<uint8_t> jpeg;
  ProjectFile project;
  std::string path;
};

// Built once, on the first call, by the initialiser of a static, so the cost stays outside the
// timed loops. The callers share one mutable object, and a preview set by one benchmark is still
// there for the next.
Project24& project24() {
  static Project24 p;
  static const bool ready = [] {
    auto big = resized(scene().photo, W24, H24);
    if (!big) fail(big.error().message);
    auto jpeg = encodeJpeg(*big, 92);
    if (!jpeg) fail(jpeg.error().message);
    p.jpeg = std::move(jpeg).value();
    Dizor d;
    if (!d.eat(*big, 1024, 768)) fail("the photo cannot be eaten");
    // A fixed seed, set before the sites are generated, starts the random draws from the same
    // point in every run.
    Random::seed(2);
    d.addBounds();
    // Asks for three times SITES, then caps the result at SITES.
    d.generatorCompositionRandom(3 * SITES);
    d.capSites(SITES);
    d.triangulize();
    captureArtwork(d, 1024, 768, p.project);
    p.project.photo = p.jpeg;
    p.project.photoName = "photo.jpg";
    p.path = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
             "/vexelon-project-bench.vexelon";
    return true;
  }();
  (void)ready;
  return p;
}

void BM_ProjectSave24MP(benchmark::State& state) {
  Project24& p = project24();
  // The preview is made from the shared scene's bitmap; the Dizor that supplied the project's
  // artwork was local to the setup.
  const BitmapData& shown = scene().dizor.bitmapData;
  for (auto _ : state) {
    auto preview = projectPreview(shown);
    if (!preview) fail(preview.error().message);
    p.project.preview = std::move(preview).value();
    auto bytes = writeProjectFile(p.project);
    if (!bytes) fail(bytes.error().message);
    if (Status s = writeFileAtomically(p.path, *bytes); !s) fail(s.error().message);
  }
  state.counters["photo_MB"] = static_cast<double>(p.jpeg.size()) / 1e6;
  state.counters["sites"] = static_cast<double>(p.project.sites.size());
}
BENCHMARK(BM_ProjectSave24MP)->Unit(benchmark::kMillisecond);

// What opening the photo itself costs: decoded and fitted to the screen.
void BM_PhotoOpen24MP(benchmark::State& state) {
  Project24& p = project24();
  for (auto _ : state) {
    auto photo = readPhoto(p.jpeg);
    if (!photo) fail(photo.error().message);
    // A new Dizor in each pass, so its construction and destruction are timed too.
    Dizor d;
    if (!d.eat(photo->picture, 1024, 768)) fail("no eat");
  }
}
BENCHMARK(BM_PhotoOpen24MP)->Unit(benchmark::kMillisecond);

void BM_ProjectOpen24MP(benchmark::State& state) {
  Project24& p = project24();
  // Replaces any preview the save benchmark left, so the file opened here does not depend on which
  // benchmarks ran before.
  p.project.preview = {0xFF, 0xD8, 0xFF, 0xD9};
  auto bytes = writeProjectFile(p.project);
  if (!bytes || !writeFileAtomically(p.path, *bytes)) fail("the project cannot be written");
  for (auto _ : state) {
    auto project = openProjectFile(p.path);
    if (!project) fail(project.error().message);
    auto photo = readPhoto(project->photo);
    if (!photo) fail(photo.error().message);
    Dizor d;
    // The picture goes in at the project's stored screen size before the artwork is restored, and
    // triangulation comes last, once the sites are back.
    if (!d.eat(photo->picture, project->screenWidth, project->screenHeight)) fail("no eat");
    if (Status s = restoreArtwork(d, *project); !s) fail(s.error().message);
    d.triangulize();
  }
  std::remove(p.path.c_str());
}
BENCHMARK(BM_ProjectOpen24MP)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vexelon::bench
