#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/Commands.h"

namespace vexelon::cli {

namespace {
// CLI11 validator for "WxH".
struct ScreenValidator : CLI::Validator {
  ScreenValidator() {
    name_ = "WxH";
    func_ = [](const std::string& s) {
      return parseScreenSize(s) ? std::string()
                                : "expected WIDTHxHEIGHT such as 1024x768, got " + s;
    };
  }
};

void addScreenOption(CLI::App* cmd, std::string& screen) {
  cmd->add_option("--screen", screen, "Screen size the photo is fitted to")
      ->check(ScreenValidator())
      ->default_str("1024x768");
}
}  // namespace

int fail(const std::string& what, const std::string& problem) {
  return fail(what + ": " + problem);
}

int fail(const std::string& message) {
  std::cerr << "vexelon: " << message << '\n';
  return EXIT_USAGE;
}

int run(int argc, char** argv) {
  CLI::App app{
      "Vexelon turns photos into triangle art: it scatters sites over a picture, joins "
      "them into a Delaunay triangulation and paints the triangles."};
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Help for every subcommand");

  InspectOptions inspect;
  std::string inspectScreen = "1024x768";
  CLI::App* inspectCmd =
      app.add_subcommand("inspect", "Print a photo's size, EXIF orientation and fit as JSON");
  inspectCmd->add_option("PHOTO", inspect.photo, "A JPEG or PNG photo")->required();
  addScreenOption(inspectCmd, inspectScreen);

  TriangulateOptions tri;
  std::string triScreen = "1024x768";
  std::string triPhoto;
  CLI::App* triCmd = app.add_subcommand(
      "triangulate", "Triangulate sites given as JSON and print the triangles and their colours");
  triCmd->add_option("SITES", tri.sitesFile,
                     "{\"width\": W, \"height\": H, \"sites\": [[x, y], ...]}; standard input "
                     "when left out");
  triCmd->add_option("--photo", triPhoto,
                     "Take the colours from this photo (W and H must be its screen size)");
  addScreenOption(triCmd, triScreen);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "vexelon: " << e.what() << "\n(see vexelon --help)\n";
    return EXIT_USAGE;
  }

  if (inspectCmd->parsed()) {
    inspect.screen = *parseScreenSize(inspectScreen);
    return runInspect(inspect);
  }
  tri.screen = *parseScreenSize(triScreen);
  if (!triPhoto.empty()) tri.photo = triPhoto;
  return runTriangulate(tri);
}

}  // namespace vexelon::cli
