/*
 * Prints one JSON line about a photo or a project. The path decides which: a project is opened and
 * summarised from its stored fields without the engine, while a photo is read and fitted so that
 * the engine can report its scale, screen size and threshold. Failures go through fail and print
 * no JSON.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "camera/PhotoReader.h"
#include "cli/Commands.h"
#include "engine/Dizor.h"
#include "generators/GeneratorCatalogue.h"
#include "project/ProjectFile.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon::cli {

namespace {

std::string generatorName(int type) {
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    // A kind without a command line name is reported as density. A type missing from the catalogue
    // falls through to its bare number.
    if (k.type == type) return std::string(k.cliName.empty() ? "density" : k.cliName);
  }
  return std::to_string(type);
}

int inspectProject(const std::string& path) {
  auto project = openProjectFile(path);
  if (!project) return fail(project.error().message);
  const ProjectFile& p = *project;
  // The stored style counts from 0 and indexes the catalogue directly; the output adds 1, so 0 is
  // shown as style 1, the number --style takes.
  std::string styleName(RenderStyleCatalogue::baseStyles()[static_cast<size_t>(p.style)].name);
  for (char& c : styleName) {
    if (c == '\n') c = ' ';
  }
  // Indexed by the modifier's enum value, so the order here must follow that enum.
  static constexpr const char* MODIFIERS[] = {"none", "mix", "outline"};
  // ordered_json keeps the keys in the order written; plain json would sort them.
  const nlohmann::ordered_json out = {
      {"photo", {{"name", p.photoName}, {"bytes", p.photo.size()}}},
      {"screenWidth", p.screenWidth},
      {"screenHeight", p.screenHeight},
      {"pictureWidth", p.pictureWidth},
      {"pictureHeight", p.pictureHeight},
      {"sites", p.sites.size()},
      {"densitySaved", p.densitySaved.size()},
      {"border", p.boundsType},
      {"generator", generatorName(p.generatorType)},
      {"density", p.density},
      {"style", p.style + 1},
      {"styleName", styleName},
      {"mix", p.mix},
      {"outline", p.outline},
      {"modifier", MODIFIERS[static_cast<int>(p.modifier)]},
      {"previewBytes", p.preview.size()},
  };
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace

int runInspect(const InspectOptions& options) {
  if (isProjectPath(options.photo)) return inspectProject(options.photo);
  Dizor dizor;
  auto eaten = eatPhotoFile(dizor, options.photo, options.screen);
  if (!eaten) return fail(eaten.error().message);
  const Photo& photo = eaten->photo;

  const nlohmann::ordered_json out = {
      {"width", photo.storedWidth},
      {"height", photo.storedHeight},
      {"orientation", photo.orientation},
      {"uprightWidth", photo.picture.width()},
      {"uprightHeight", photo.picture.height()},
      {"scale", eaten->scale},
      {"screenWidth", dizor.w()},
      {"screenHeight", dizor.h()},
      {"otsuThreshold", dizor.otsuThreshold()},
  };
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace vexelon::cli
