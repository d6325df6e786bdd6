// Projects on the command line: one rendered as the app shows it, and a photo's work saved as one.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/Commands.h"
#include "generators/GeneratorCatalogue.h"
#include "platform/base/File.h"
#include "project/ProjectArtwork.h"

namespace vexelon::cli {

// Fills project for the caller, which still needs its style and photo bytes afterwards. The photo
// is eaten at the project's own screen size before restoreArtwork runs, so the artwork lands on a
// Dizor that already has its picture. Errors from the photo onwards carry the path of the project.
Result<EatenPhoto> eatProjectFile(Dizor& dizor, const std::string& path, ProjectFile& project) {
  auto opened = openProjectFile(path);
  if (!opened) return opened.error();
  project = std::move(opened).value();
  auto photo = readPhoto(project.photo);
  if (!photo) return makeError(path + ": its photo: " + photo.error().message);
  const auto scale = dizor.eat(photo->picture, project.screenWidth, project.screenHeight);
  if (!scale) return makeError(path + ": " + scale.error().message);
  if (Status s = restoreArtwork(dizor, project); !s)
    return makeError(path + ": " + s.error().message);
  return EatenPhoto{std::move(photo).value(), scale.value()};
}

// The artwork and style are captured before the preview is drawn, since that render overwrites
// dizor.bitmapData. The file is written last, so a failure on the way leaves the path untouched.
Status saveProjectFile(const std::string& path, Dizor& dizor, std::vector<uint8_t> photo,
                       const std::string& photoName, ScreenSize screen,
                       const RenderStyleState& state, RenderQuality previewQuality,
                       const std::optional<SiteSource>& source) {
  ProjectFile p;
  captureArtwork(dizor, screen.width, screen.height, p);
  captureStyle(state, p);
  if (source && !source->generator.empty()) {
    const GeneratorKind* kind = GeneratorCatalogue::find(source->generator);
    // The type is also an index into generatorSettings, so a kind outside that array leaves the
    // project's generator fields as they were.
    if (kind != nullptr && kind->type >= 0 &&
        kind->type < static_cast<int>(ProjectFile::GENERATOR_SETTINGS)) {
      p.generatorType = kind->type;
      p.generatorSettings[static_cast<size_t>(kind->type)] =
          source->setting.value_or(GeneratorCatalogue::firstSetting(kind->setting));
    }
  }
  // A density of 0.004 is saved as 0.01.
  if (source && source->density) p.density = std::clamp(*source->density, 0.01, 1.0);
  // The photo's own ending names it inside the archive.
  std::string ext = std::filesystem::path(photoName).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // IMG.PNG is kept as photo.png; a name with no ending, or ending in .vexelon, becomes photo.jpg.
  p.photoName = "photo" + (ext.empty() || ext == ".vexelon" ? std::string(".jpg") : ext);
  p.photo = std::move(photo);
  if (Status drawn = dizor.render(dizor.bitmapData, dizor.originalScreenSizeBmd, previewQuality, 1);
      !drawn) {
    return makeError(path + ": the preview: " + drawn.error().message);
  }
  auto preview = projectPreview(dizor.bitmapData);
  if (!preview) return makeError(path + ": the preview: " + preview.error().message);
  p.preview = std::move(preview).value();
  auto bytes = writeProjectFile(p);
  if (!bytes) return makeError(path + ": " + bytes.error().message);
  return writeFileAtomically(path, *bytes);
}

}  // namespace vexelon::cli
