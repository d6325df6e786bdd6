#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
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

CLI::Option* addScreenOption(CLI::App* cmd, std::string& screen) {
  return cmd->add_option("--screen", screen, "Screen size the photo is fitted to")
      ->check(ScreenValidator())
      ->default_str("1024x768");
}

// Options whose presence matters are read into these and moved into the optionals after parsing.
template <typename T>
std::optional<T> given(const CLI::Option* option, const T& value) {
  return option->count() > 0 ? std::optional<T>(value) : std::nullopt;
}
}  // namespace

int run(int argc, char** argv) {
  CLI::App app{
      "Vexelon turns photos into triangle art: it scatters sites over a picture, joins them into "
      "a Delaunay triangulation and paints the triangles."};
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

  SitesOptions sites;
  std::string sitesScreen = "1024x768";
  int sitesSetting = 0;
  uint64_t sitesSeed = 0;
  double sitesDensity = 1;
  CLI::App* sitesCmd = app.add_subcommand(
      "sites", "Run a site generator on a photo, as the generator panel does, and print the sites");
  sitesCmd->add_option("PHOTO", sites.photo, "A JPEG or PNG photo")->required();
  CLI::Option* genOpt = sitesCmd->add_option(
      "--generator", sites.source.generator,
      "canny, squares, isolines, fractal, slice, circles, random, lines, lines-v or lines-h");
  CLI::Option* fromOpt = sitesCmd->add_option(
      "--sites", sites.source.sitesFile, "Start from these sites (JSON as written by -o) instead");
  genOpt->excludes(fromOpt);
  CLI::Option* settingOpt = sitesCmd->add_option(
      "--setting", sitesSetting,
      "squares: squarification 3-6 (4); isolines: levels 2-6 (3); slice: 1-16 sixteenths of the "
      "Otsu threshold (9)");
  sitesCmd
      ->add_option("--border", sites.source.border,
                   "Border sites: 0 none, 1 corners, 2 corners and "
                   "edge midpoints")
      ->check(CLI::Range(0, 2))
      ->default_str("1");
  addScreenOption(sitesCmd, sitesScreen);
  CLI::Option* seedOpt =
      sitesCmd->add_option("--seed", sitesSeed, "Seed the random draws for a reproducible run");
  CLI::Option* densityOpt = sitesCmd->add_option(
      "--density", sitesDensity, "Then thin to this density (0 < D <= 1), as the density button");
  sitesCmd->add_option("-o,--output", sites.output, "Write the sites here (standard output)");
  sitesCmd->add_option("--overlay", sites.overlay, "Write a PNG of the photo with the sites");

  AnalyzeOptions analyze;
  std::string analyzeScreen = "1024x768";
  int analyzeSetting = 0;
  CLI::App* analyzeCmd =
      app.add_subcommand("analyze", "Write the edge buffer a map generator would place sites on");
  analyzeCmd->add_option("PHOTO", analyze.photo, "A JPEG or PNG photo")->required();
  analyzeCmd->add_option("--map", analyze.map, "canny, threshold, isolines or fractal")->required();
  CLI::Option* analyzeSettingOpt = analyzeCmd->add_option(
      "--setting", analyzeSetting,
      "threshold: 1-16 sixteenths of the Otsu threshold (9); isolines: levels 2-6 (3)");
  addScreenOption(analyzeCmd, analyzeScreen);
  analyzeCmd->add_option("-o,--output", analyze.output, "The map's low bytes as a gray PNG")
      ->required();
  analyzeCmd->add_option("--raw", analyze.raw,
                         "Also the full 32-bit values, little-endian, row by row");

  RenderOptions render;
  std::string renderScreen = "1024x768";
  SiteSource renderSource;
  int renderSetting = 0;
  double renderDensity = 1;
  uint64_t renderSeed = 0;
  int renderMix = 0;
  int renderOutline = 0;
  CLI::App* renderCmd = app.add_subcommand(
      "render", "Render photos in a style: the full-size picture, or the screen-size preview");
  renderCmd->add_option("PHOTOS", render.photos, "JPEG or PNG photos")->required();
  CLI::Option* rGen = renderCmd->add_option("--generator", renderSource.generator,
                                            "Place sites with this generator (see generators)");
  CLI::Option* rSites =
      renderCmd->add_option("--sites", renderSource.sitesFile, "Or start from these sites");
  rGen->excludes(rSites);
  CLI::Option* rSetting =
      renderCmd->add_option("--setting", renderSetting, "The generator's setting");
  CLI::Option* rBorder =
      renderCmd->add_option("--border", renderSource.border, "Border sites: 0, 1 or 2")
          ->check(CLI::Range(0, 2))
          ->default_str("1");
  CLI::Option* rDensity =
      renderCmd->add_option("--density", renderDensity, "Then thin to this density (0 < D <= 1)");
  renderCmd->add_option("--style", render.style, "Style number 1-27 or name (see styles)")
      ->default_str("1");
  CLI::Option* rMix = renderCmd->add_option("--mix", renderMix, "Mix modifier 0-8");
  CLI::Option* rOutline =
      renderCmd->add_option("--outline", renderOutline, "Outline modifier 0-12");
  addScreenOption(renderCmd, renderScreen);
  CLI::Option* rSeed = renderCmd->add_option("--seed", renderSeed, "Seed the random draws");
  renderCmd->add_flag("--preview", render.preview,
                      "Write the screen-size preview at the style's preview quality");
  renderCmd->add_option("-o,--output", render.output, "Output picture, .png or .jpg");
  renderCmd->add_option("--out-dir", render.outDir, "Folder for the pictures of several photos");
  renderCmd->add_option("--format", render.format, "png or jpg, with --out-dir")
      ->default_str("png");
  renderCmd->add_option("-j,--jobs", render.jobs, "Photos rendered at once, with --out-dir")
      ->default_str("1");

  CLI::App* stylesCmd = app.add_subcommand("styles", "List the 27 styles and the modifiers");
  CLI::App* generatorsCmd =
      app.add_subcommand("generators", "List the generators and their settings");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "vexelon: " << e.what() << " (see vexelon --help)\n";
    return EXIT_USAGE;
  }

  if (inspectCmd->parsed()) {
    inspect.screen = *parseScreenSize(inspectScreen);
    return runInspect(inspect);
  }
  if (triCmd->parsed()) {
    tri.screen = *parseScreenSize(triScreen);
    if (!triPhoto.empty()) tri.photo = triPhoto;
    return runTriangulate(tri);
  }
  if (sitesCmd->parsed()) {
    sites.screen = *parseScreenSize(sitesScreen);
    sites.source.setting = given(settingOpt, sitesSetting);
    sites.seed = given(seedOpt, sitesSeed);
    sites.source.density = given(densityOpt, sitesDensity);
    return runSites(sites);
  }
  if (renderCmd->parsed()) {
    render.screen = *parseScreenSize(renderScreen);
    if (rGen->count() > 0 || rSites->count() > 0) {
      renderSource.setting = given(rSetting, renderSetting);
      renderSource.density = given(rDensity, renderDensity);
      render.source = renderSource;
    } else if (rSetting->count() > 0 || rDensity->count() > 0 || rBorder->count() > 0) {
      return fail("--setting, --border and --density go with --generator or --sites");
    }
    // As on the panel, only the modifier pressed last shows.
    const auto order = renderCmd->parse_order();
    const auto last = std::find_if(order.rbegin(), order.rend(), [&](const CLI::Option* o) {
      return o == rMix || o == rOutline;
    });
    if (last != order.rend()) {
      if (*last == rMix) {
        render.mix = renderMix;
      } else {
        render.outline = renderOutline;
      }
    }
    render.seed = given(rSeed, renderSeed);
    return runRender(render);
  }
  if (stylesCmd->parsed()) return runListStyles();
  if (generatorsCmd->parsed()) return runListGenerators();
  analyze.screen = *parseScreenSize(analyzeScreen);
  analyze.setting = given(analyzeSettingOpt, analyzeSetting);
  return runAnalyze(analyze);
}

}  // namespace vexelon::cli
