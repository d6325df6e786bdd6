// The work in the editor as a project file.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>

#include "engine/Dizor.h"
#include "platform/raster/ImageEncoder.h"
#include "project/ProjectArtwork.h"
#include "renderers/RenderStyleCatalogue.h"
#include "shell/Vexelon.h"

namespace vexelon {

namespace {
// The longest file ending taken over from the photo's name: "jpeg" has 4 characters and passes,
// "backup" has 6 and does not.
constexpr size_t MAX_ENDING = 5;
}  // namespace

// Collects the artwork, style, generator settings, photo and preview into one value. It changes
// nothing in the editor, and the first step that fails returns its error in place of a half-filled
// project.
Result<ProjectFile> Vexelon::currentProject() const {
  if (!_dizor || _original0.empty()) return makeError("there is no photo in the editor");
  ProjectFile p;
  captureArtwork(*_dizor, _photoScreenWidth, _photoScreenHeight, p);
  captureStyle(_stylePanel.state(), p);
  p.generatorType = _generatorPanel.type();
  // The setting of each generator type is stored, not just that of the type in use, so
  // takeProject() can hand the whole set back to the panel.
  for (size_t t = 0; t < p.generatorSettings.size(); ++t) {
    p.generatorSettings[t] = _generatorPanel.setting(static_cast<int>(t));
  }
  p.density = _generatorPanel.density();
  if (!_photoIntake->photoBytes().empty()) {
    // The file's own ending, when it is a plain one, tells a person what the photo is.
    const std::string& name = _photoIntake->photoName();
    const size_t dot = name.find_last_of('.');
    // "IMG_1.PNG" gives "PNG" and the stored name "photo.PNG". A name without a dot, or one that
    // ends in a dot, gives an empty ending and falls back to "photo.jpg".
    std::string ending = dot == std::string::npos ? "" : name.substr(dot + 1);
    const bool plain = !ending.empty() && ending.size() <= MAX_ENDING &&
                       std::all_of(ending.begin(), ending.end(), [](char c) {
                         // The cast is needed because isalnum() is undefined for negative values,
                         // which a plain char can hold for bytes above 127.
                         return std::isalnum(static_cast<unsigned char>(c)) != 0;
                       });
    p.photoName = "photo." + (plain ? ending : std::string("jpg"));
    // The bytes go in as the intake holds them, so the photo is not encoded a second time.
    p.photo = _photoIntake->photoBytes();
  } else {
    // A photo that came as a picture: kept without loss, already upright.
    auto png = encodePng(_original0);
    if (!png) return png.error();
    p.photoName = "photo.png";
    p.photo = std::move(png).value();
  }
  auto preview = projectPreview(_dizor->bitmapData);
  if (!preview) return preview.error();
  p.preview = std::move(preview).value();
  return p;
}

void Vexelon::saveProject() {
  if (_original0.empty() || _saveAs.busy()) return;
  Result<ProjectFile> project = currentProject();
  // Each step carries the error of the one before it, so the single test of started below reports
  // whichever failed first: collecting, writing or starting.
  Result<std::vector<uint8_t>> bytes =
      project ? writeProjectFile(*project) : Result<std::vector<uint8_t>>(project.error());
  Status started =
      bytes ? _saveAs.startProject(std::move(bytes).value(), std::time(nullptr), _projectPath)
            : Status(bytes.error());
  if (!started) {
    showErrorMessage(std::string(PROJECT_SAVE_FAILED) + started.error().message);
    return;
  }
  // The first step is taken at once, so the busy sign or a result need not wait for a later call.
  stepSaveAs();
}

Status Vexelon::takeProject(BitmapData photo, const ProjectFile& project) {
  // The fit is worked out for the project's screen, not the present one, and compared before
  // anything in the editor is touched. A photo of another size would put the stored artwork in the
  // wrong places.
  const auto [w, h] =
      Dizor::fittedSize(photo.width(), photo.height(), project.screenWidth, project.screenHeight);
  if (w != project.pictureWidth || h != project.pictureHeight) {
    return makeError("its photo fills " + std::to_string(w) + " x " + std::to_string(h) +
                     " pixels on the project's screen, not the " +
                     std::to_string(project.pictureWidth) + " x " +
                     std::to_string(project.pictureHeight) + " the project was made on");
  }
  if (Status taken = takePhotoAt(std::move(photo), project.screenWidth, project.screenHeight);
      !taken) {
    return taken;
  }
  // The artwork goes onto the engine as takePhotoAt() left it, so this has to come after the
  // photo.
  if (Status restored = restoreArtwork(*_dizor, project); !restored) return restored;
  _generatorPanel.restore(project.generatorType, project.generatorSettings, project.density);
  RenderStyleState style;
  style.renderStyle = project.style;
  style.renderMixMod = project.mix;
  style.renderOutlineMod = project.outline;
  // The project stores one modifier, so at most one of the two pressed flags comes out true.
  style.renderMixModPressed = project.modifier == ProjectFile::Modifier::Mix;
  style.renderOutlineModPressed = project.modifier == ProjectFile::Modifier::Outline;
  // project.style is used directly as an index into baseStyles(), so it must be within that list
  // by the time it gets here.
  _stylePanel.restore(
      style,
      std::string(RenderStyleCatalogue::baseStyles()[static_cast<size_t>(project.style)].name),
      *_dizor);
  // The triangles are rebuilt from the restored artwork before render() draws with them.
  _dizor->triangulize();
  render();
  // The project's work is where its history starts.
  _history.reset(*_dizor, styleSnapshot());
  showHistoryControls();
  return Ok{};
}

}  // namespace vexelon
