/*
 * Declares the command line with CLI11, parses it and passes control to one subcommand's run
 * function or to the app runner. The options are bound to local variables in run, which CLI11
 * fills while parsing, so these must live until the parse is over. Afterwards an option's count
 * tells whether it was typed, and values whose presence matters move into optionals. Screen sizes
 * stay text through the parse: a validator checks them, and they are converted just before use.
 * Typing slips get a suggestion from nearestName, for subcommands before the parse and for long
 * options after it has failed.
 */
#include "cli/Cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

#include "cli/Commands.h"
#include "cli/NearestName.h"

namespace vexelon::cli {

namespace {
// Every photo format the decoders read, as the help texts name them.
constexpr const char* PHOTO_FORMATS = "JPEG, PNG, HEIF / HEIC / AVIF or WebP";

std::string photoHelp(const std::string& what) {
  return what + ": " + PHOTO_FORMATS + "; - reads one from standard input";
}

// The subcommand the parse had reached, for pointing at its help.
const CLI::App& reachedCommand(const CLI::App& app) {
  // Without an argument, get_subcommands lists the subcommands met by the parse rather than the
  // declared ones, so the recursion follows the path the user typed.
  for (const CLI::App* cmd : app.get_subcommands()) {
    if (cmd->parsed()) return reachedCommand(*cmd);
  }
  // Nothing deeper was reached. At the top level this is the program itself, and the error then
  // points at "vexelon --help".
  return app;
}

// Recurses up to the root and builds the path on the way back: for the render subcommand the root
// gives "vexelon", then " render" is appended.
std::string commandPath(const CLI::App& cmd) {
  const CLI::App* parent = cmd.get_parent();
  return parent == nullptr ? cmd.get_name() : commandPath(*parent) + " " + cmd.get_name();
}

// The option an unknown long option was likely meant to be, among those of the command it was
// given to.
std::string optionHint(const CLI::App& cmd, int argc, char** argv) {
  std::vector<std::string> names;
  for (const CLI::Option* option : cmd.get_options()) {
    // CLI11 keeps long names without their dashes; they are put back so that the names compare
    // directly with the typed words.
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  // Looks again at the raw arguments, as the parse error does not hand over the offending word by
  // itself. Index 0 is the program's name.
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Passes over plain words, short options and a bare "--".
    if (arg.size() <= 2 || arg.rfind("--", 0) != 0) continue;
    // Cuts off an attached value, so "--stile=3" is compared as "--stile". Without '=', find gives
    // npos and substr keeps the whole word.
    arg = arg.substr(0, arg.find('='));
    if (std::find(names.begin(), names.end(), arg) != names.end()) continue;
    const auto meant = nearestName(arg, names);
    // The first unknown long option decides the result, even when nothing is near enough to
    // suggest; later ones are not tried.
    return meant ? "; did you mean " + *meant + "?" : std::string();
  }
  return {};
}

// A first word that is neither a subcommand nor a file, but one typo away from a subcommand.
std::optional<std::string> mistypedSubcommand(const CLI::App& app, int argc, char** argv) {
  // Options and an empty first argument cannot be a mistyped subcommand. Returning nothing leaves
  // them to the normal parse.
  if (argc < 2 || argv[1][0] == '-' || argv[1][0] == '\0') return std::nullopt;
  const std::string word = argv[1];
  std::vector<std::string> names;
  // The empty filter asks for all declared subcommands. The call without an argument would list
  // parsed ones, and nothing has been parsed yet.
  for (const CLI::App* cmd : app.get_subcommands({})) names.push_back(cmd->get_name());
  if (std::find(names.begin(), names.end(), word) != names.end()) return std::nullopt;
  std::error_code ec;
  // An existing file wins over a near name, so a photo called "rendr" can still be opened. With
  // the error_code overload a failed lookup does not throw; it counts as not existing.
  if (std::filesystem::exists(word, ec)) return std::nullopt;
  // With no such file, "rendr" is one edit away from "render" and gets that suggestion.
  return nearestName(word, names);
}

// CLI11 validator for "WxH".
struct ScreenValidator : CLI::Validator {
  ScreenValidator() {
    name_ = "WxH";
    // CLI11 takes an empty result as acceptance and other text as the error to report. The parsed
    // size is dropped here, and run parses the same text again.
    func_ = [](const std::string& s) {
      return parseScreenSize(s) ? std::string()
                                : "expected WIDTHxHEIGHT such as 1024x768, each side 1 to " +
                                      std::to_string(MAX_SCREEN_SIDE) + ", got " + s;
    };
  }
};

// CLI11 reads an empty value as 0; a number left out is a mistake, not a request for 0.
struct NumberValidator : CLI::Validator {
  NumberValidator() {
    name_ = "NUMBER";
    func_ = [](const std::string& s) {
      // all_of is true for an empty range, so "" and "  " are both refused. The character goes in
      // as unsigned char because isspace is undefined for negative values.
      const bool blank =
          std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
      // Only blank text is refused here. Whether the rest is a number is left to CLI11's
      // conversion into the bound variable.
      return blank ? std::string("expected a number, got an empty value") : std::string();
    };
  }
};
const NumberValidator NUMBER;

// default_str only sets what the help shows. The caller must start the bound string with the same
// "1024x768", because that string is what run converts when --screen is left out.
CLI::Option* addScreenOption(CLI::App* cmd, std::string& screen) {
  return cmd
      ->add_option("--screen", screen,
                   "Screen size the photo is fitted to, at most " +
                       std::to_string(MAX_SCREEN_SIDE) + " a side")
      ->check(ScreenValidator())
      ->default_str("1024x768");
}

// The options that say where a run's sites come from; shared by sites and render. The values
// whose presence matters are read here and moved into the source after parsing.
struct SiteSourceOptions {
  // From add onwards CLI11 holds references to these members, so the object must neither move nor
  // go away before the parse is done.
  SiteSource source;
  int setting = 0;
  double density = 1;
  CLI::Option* generator = nullptr;
  CLI::Option* sites = nullptr;
  CLI::Option* settingOpt = nullptr;
  CLI::Option* border = nullptr;
  CLI::Option* densityOpt = nullptr;

  void add(CLI::App* cmd) {
    generator = cmd->add_option(
        "--generator", source.generator,
        "canny, squares, isolines, fractal, slice, circles, random, lines, lines-v or lines-h, "
        "or the app's labels edges, posterize and slices (see generators); render's default is "
        "canny");
    sites = cmd->add_option("--sites", source.sitesFile,
                            "Start from these sites (JSON as written by sites -o) instead");
    // Makes the parse fail when both are typed, so finish need not choose between them.
    generator->excludes(sites);
    settingOpt = cmd->add_option("--setting", setting,
                                 "squares: squarification 3-6 (4); isolines: levels 2-6 (3); "
                                 "slice: 1-16 sixteenths of the Otsu threshold (9)")
                     ->check(NUMBER);
    // Bound straight to the source, unlike setting and density: an omitted --border just keeps the
    // value the source started with.
    border = cmd->add_option("--border", source.border,
                             "Border sites: 0 none, 1 corners, 2 corners and edge midpoints")
                 ->check(NUMBER)
                 ->check(CLI::Range(0, 2))
                 ->default_str("1");
    densityOpt = cmd->add_option("--density", density,
                                 "Then thin to this density (0 < D <= 1), as the density button")
                     ->check(NUMBER);
  }
  // True when the user named where the sites come from. The options in modifiersGiven only adjust
  // such a source and do not count as one.
  bool given() const { return generator->count() > 0 || sites->count() > 0; }
  bool modifiersGiven() const {
    return settingOpt->count() > 0 || border->count() > 0 || densityOpt->count() > 0;
  }
  // Call this after the parse, since the counts are zero before it. An omitted --setting ends as
  // nullopt, which keeps it apart from a typed 0; the same goes for density, whose initial 1 never
  // reaches the source by itself.
  SiteSource finish() {
    source.setting = settingOpt->count() > 0 ? std::optional<int>(setting) : std::nullopt;
    source.density = densityOpt->count() > 0 ? std::optional<double>(density) : std::nullopt;
    return source;
  }
};

// Options whose presence matters are read into these and moved into the optionals after parsing.
template <typename T>
std::optional<T> given(const CLI::Option* option, const T& value) {
  return option->count() > 0 ? std::optional<T>(value) : std::nullopt;
}
}  // namespace

int run(int argc, char** argv, const AppRunner& runApp) {
  CLI::App app{
      "Vexelon turns photos into triangle art: it scatters sites over a picture, joins them into "
      "a Delaunay triangulation and paints the triangles. It reads JPEG, PNG, HEIF / HEIC / "
      "AVIF and WebP photos.\n\nWithout a subcommand it opens the app, with PHOTO loaded if "
      "given. In the app Ctrl+Z undoes, Ctrl+Shift+Z or Ctrl+Y redoes, 0 (or a double click) "
      "fits the picture, Ctrl + / Ctrl - zoom, Space, held, shows the photo and Ctrl+S saves "
      "the work as a project; F1 lists every key.",
      "vexelon"};
  // Zero or one subcommand: none means the app, and two in one command line are an error.
  app.require_subcommand(0, 1);
  app.set_help_all_flag("--help-all", "Help for every subcommand");
  app.set_version_flag(
      "--version", std::string("vexelon ") + VEXELON_VERSION + "\nBuilt with " + VEXELON_LIBRARIES);

  AppOptions appOptions;
  std::string appPhoto;
  std::string appSize;
  app.add_option("PHOTO", appPhoto, std::string("A photo to open the app with: ") + PHOTO_FORMATS);
  app.add_flag("--fullscreen", appOptions.fullScreen, "Open the app full screen (F11 toggles)");
  CLI::Option* appSizeOpt =
      app.add_option("--window", appSize, "The app window's size, WxH")->check(ScreenValidator());
  app.add_option("--exit-after-frames", appOptions.exitAfterFrames,
                 "Quit the app after this many frames (for scripts)")
      ->check(NUMBER)
      ->check(CLI::NonNegativeNumber);
  app.add_option("--screenshot", appOptions.screenshot,
                 "With --exit-after-frames: save the last frame as this PNG");
  app.add_flag("--verbose", appOptions.verbose,
               "Write the app's debug lines to standard error (as VEXELON_DEBUG=1 does)");

  InspectOptions inspect;
  std::string inspectScreen = "1024x768";
  CLI::App* inspectCmd =
      app.add_subcommand("inspect",
                         "Print a photo's size, EXIF orientation and fit as JSON, or a "
                         "project's (FILE.vexelon) summary");
  inspectCmd->add_option("PHOTO", inspect.photo, photoHelp("A photo or a .vexelon project"))
      ->required();
  addScreenOption(inspectCmd, inspectScreen);

  TriangulateOptions tri;
  std::string triScreen = "1024x768";
  // Stays empty when --photo is left out; only a non-empty path is moved into the optional after
  // the parse.
  std::string triPhoto;
  CLI::App* triCmd = app.add_subcommand(
      "triangulate", "Triangulate sites given as JSON and print the triangles and their colours");
  triCmd->add_option("SITES", tri.sitesFile,
                     "{\"width\": W, \"height\": H, \"sites\": [[x, y], ...]} with W, H at most " +
                         std::to_string(MAX_SCREEN_SIDE) + "; standard input when left out or -");
  triCmd->add_option("--photo", triPhoto,
                     photoHelp("Take the colours from this photo (W and H must be its screen "
                               "size)"));
  addScreenOption(triCmd, triScreen);

  SitesOptions sites;
  std::string sitesScreen = "1024x768";
  uint64_t sitesSeed = 0;
  SiteSourceOptions sitesFrom;
  CLI::App* sitesCmd = app.add_subcommand(
      "sites", "Run a site generator on a photo, as the generator panel does, and print the sites");
  sitesCmd->add_option("PHOTO", sites.photo, photoHelp("A photo"))->required();
  sitesFrom.add(sitesCmd);
  addScreenOption(sitesCmd, sitesScreen);
  // Kept so that a typed seed of 0 can be told from no seed at all.
  CLI::Option* seedOpt =
      sitesCmd->add_option("--seed", sitesSeed, "Seed the random draws for a reproducible run")
          ->check(NUMBER);
  sitesCmd->add_option("-o,--output", sites.output,
                       "Write the sites here (standard output when left out or -)");
  sitesCmd->add_option("--overlay", sites.overlay, "Write a PNG of the photo with the sites");

  AnalyzeOptions analyze;
  std::string analyzeScreen = "1024x768";
  int analyzeSetting = 0;
  CLI::App* analyzeCmd =
      app.add_subcommand("analyze", "Write the edge buffer a map generator would place sites on");
  analyzeCmd->add_option("PHOTO", analyze.photo, photoHelp("A photo"))->required();
  analyzeCmd->add_option("--map", analyze.map, "canny, threshold, isolines or fractal")->required();
  CLI::Option* analyzeSettingOpt =
      analyzeCmd
          ->add_option(
              "--setting", analyzeSetting,
              "threshold: 1-16 sixteenths of the Otsu threshold (9); isolines: levels 2-6 (3)")
          ->check(NUMBER);
  addScreenOption(analyzeCmd, analyzeScreen);
  analyzeCmd
      ->add_option("-o,--output", analyze.output,
                   "The map's low bytes as a gray PNG; - writes it to standard output")
      ->required();
  analyzeCmd->add_option("--raw", analyze.raw,
                         "Also the full 32-bit values, little-endian, row by row");

  RenderOptions render;
  std::string renderScreen = "1024x768";
  SiteSourceOptions renderFrom;
  uint64_t renderSeed = 0;
  int renderMix = 0;
  int renderOutline = 0;
  int renderJobs = 0;
  CLI::App* renderCmd = app.add_subcommand(
      "render", "Render photos in a style: the full-size picture, or the screen-size preview");
  renderCmd->add_option("PHOTOS", render.photos, photoHelp("Photos"))->required();
  renderFrom.add(renderCmd);
  renderCmd->add_option("--style", render.style, "Style number 1-27 or name (see styles)")
      ->default_str("1");
  // The option pointers are needed twice after the parse: to see whether a modifier was typed, and
  // to find which of the two came last.
  CLI::Option* rMix = renderCmd->add_option("--mix", renderMix, "Mix modifier 0-8")->check(NUMBER);
  CLI::Option* rOutline =
      renderCmd->add_option("--outline", renderOutline, "Outline modifier 0-12")->check(NUMBER);
  addScreenOption(renderCmd, renderScreen);
  CLI::Option* rSeed =
      renderCmd->add_option("--seed", renderSeed, "Seed the random draws")->check(NUMBER);
  renderCmd->add_flag("--preview", render.preview,
                      "Write the screen-size preview at the style's preview quality");
  renderCmd->add_option("-o,--output", render.output,
                        "Output picture, .png or .jpg; - writes it to standard output in the "
                        "--format");
  renderCmd->add_option(
      "--out-dir", render.outDir,
      "Folder for the pictures of several photos; each gets a name of its own (x.png, x-2.png, "
      "...), printed at the end");
  renderCmd->add_option("--format", render.format, "png or jpg, with --out-dir or -o -")
      ->default_str("png");
  int renderQuality = 0;
  CLI::Option* rQuality =
      renderCmd
          ->add_option("--quality", renderQuality, "JPEG quality 1-100, for .jpg or --format jpg")
          ->check(NUMBER)
          ->default_str("92");
  renderCmd->add_flag("--overwrite", render.overwrite,
                      "With --out-dir, replace pictures already there (else new names are taken)");
  CLI::Option* rJobs =
      renderCmd
          ->add_option("-j,--jobs", renderJobs,
                       "Photos rendered at once, with --out-dir; at most twice the cores")
          ->check(NUMBER)
          ->default_str("the number of cores");
  renderCmd->footer(
      "The full-size picture is drawn on every core; VEXELON_THREADS=N sets how many threads.");
  // The empty group hides this option from the help while it is still parsed. It carries the id of
  // the batch process that a worker belongs to.
  renderCmd->add_option("--batch-worker", render.batchParent)->group("");
  renderCmd->add_option("--pdf", render.pdf,
                        "Export the vectors as a PDF in a ZIP archive, with its mail text: into "
                        "a folder under the export counter's name, or to a FILE.zip");
  renderCmd->add_option("--svg", render.svg,
                        "Export the same vectors as an SVG picture of the photo's size");
  renderCmd->add_option("--save-project", render.saveProject,
                        "Also write the work as a FILE.vexelon project, to finish it in the app; "
                        "a project given as the photo brings its own sites, screen and style");

  CLI::App* counterCmd = app.add_subcommand(
      "export-counter", "Print the number of the last PDF export (0 before the first)");

  CLI::App* stylesCmd = app.add_subcommand("styles", "List the 27 styles and the modifiers");
  CLI::App* generatorsCmd =
      app.add_subcommand("generators", "List the generators and their settings");

  // Must come after the subcommands are added, as it searches them, and before the parse, which
  // would take the unknown word as the PHOTO of the app.
  if (const auto meant = mistypedSubcommand(app, argc, argv)) {
    return fail(argv[1], "no such subcommand; did you mean " + *meant + "? (see vexelon --help)");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // The three requests for help or version derive from ParseError, so they have to be caught
    // ahead of it. Otherwise asking for help would end as a usage error; here exit prints the text
    // and gives status 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const CLI::App& reached = reachedCommand(app);
    // Only leftover arguments can stem from an unknown option, so other errors, such as a bad
    // value, get no name suggestion.
    const bool extra = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
    // The message may quote what was typed, so control characters are escaped before it reaches
    // the terminal.
    std::cerr << "vexelon: " << escapeControls(e.what())
              << (extra ? optionHint(reached, argc, argv) : "") << " (see " << commandPath(reached)
              << " --help)\n";
    // Replaces CLI11's own exit codes, giving every parse error the same status as fail.
    return EXIT_USAGE;
  }

  if (inspectCmd->parsed()) {
    // The dereference needs a valid size: typed text has passed ScreenValidator, and the untouched
    // default has to be valid by itself. The same holds for the other subcommands below.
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
    sites.source = sitesFrom.finish();
    sites.seed = given(seedOpt, sitesSeed);
    return runSites(sites);
  }
  if (renderCmd->parsed()) {
    render.screen = *parseScreenSize(renderScreen);
    render.sourceGiven = renderFrom.given() || renderFrom.modifiersGiven();
    render.screenGiven = renderCmd->get_option("--screen")->count() > 0;
    // A modifier alone counts as a style choice, even when --style is left at its default.
    render.styleGiven =
        renderCmd->get_option("--style")->count() > 0 || rMix->count() > 0 || rOutline->count() > 0;
    // Three cases: a named source is used with its modifiers, modifiers alone are an error, and
    // with neither the picture gets canny. So "--density 0.5" by itself stops here, while
    // "--generator circles --density 0.5" goes on.
    if (renderFrom.given()) {
      render.source = renderFrom.finish();
    } else if (renderFrom.modifiersGiven()) {
      return fail("--setting, --border and --density go with --generator or --sites");
    } else {
      // A photo without sites would come out as it went in.
      render.source.emplace().generator = "canny";
    }
    render.jobs = given(rJobs, renderJobs);
    // As on the panel, only the modifier pressed last shows.
    const auto order = renderCmd->parse_order();
    // parse_order lists options as they were typed, so searching from the back finds the later of
    // the two. "--mix 2 --outline 5" sets only outline to 5; the reverse order sets only mix to 2.
    // With neither typed the search ends at rend and both stay empty.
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
    render.quality = given(rQuality, renderQuality);
    return runRender(render);
  }
  if (counterCmd->parsed()) return runExportCounter();
  // No subcommand was parsed, so this run is for the app.
  if (app.get_subcommands().empty()) {
    // A default-constructed AppRunner is empty and tests false, which is how a caller without an
    // app is recognised.
    if (!runApp) return fail("the app is not part of this program");
    // Before any window opens, so that a mistyped subcommand is not taken for a photo.
    std::error_code ec;
    // A folder is refused like a missing file, and so is a path whose lookup fails, since the
    // error_code overload then returns false.
    if (!appPhoto.empty() && !std::filesystem::is_regular_file(appPhoto, ec)) {
      return fail(appPhoto, "no such photo, and no such subcommand (see vexelon --help)");
    }
    if (!appPhoto.empty()) appOptions.photo = appPhoto;
    if (appSizeOpt->count() > 0) appOptions.windowSize = parseScreenSize(appSize);
    return runApp(appOptions);
  }
  if (stylesCmd->parsed()) return runListStyles();
  if (generatorsCmd->parsed()) return runListGenerators();
  // Only analyze is left, as every other subcommand has returned by now. A new subcommand needs
  // its own branch above, or it would run as analyze.
  analyze.screen = *parseScreenSize(analyzeScreen);
  analyze.setting = given(analyzeSettingOpt, analyzeSetting);
  return runAnalyze(analyze);
}

}  // namespace vexelon::cli
