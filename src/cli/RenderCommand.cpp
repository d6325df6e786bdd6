/*
 * Runs the render command: it refuses options that do not fit together, then turns photos or one
 * project into pictures, exports and a saved project. runRender draws a lone photo in this process
 * through renderOne; several photos become batch jobs, whose arguments from workerArgs bring a
 * worker back to runRender with a single output. renderOne takes a Dizor through loading, sites,
 * triangulation and style in that order, and the picture, exports and project all draw on that one
 * engine. checkOptions must come first, because later steps take its results for granted.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "cli/Batch.h"
#include "cli/Commands.h"
#include "cli/OutputPlaces.h"
#include "cli/StandardStreams.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/base/ThreadPool.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/raster/ImageRowWriter.h"
#include "project/ProjectArtwork.h"
#include "renderers/FinalRender.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon::cli {

namespace {

namespace fs = std::filesystem;

// What encodeJpeg uses when no --quality is given.
constexpr int DEFAULT_JPEG_QUALITY = 92;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The file's ending decides, and streamFormat counts for a standard stream alone: -o a.JPG gives
// jpg even with --format png.
Result<std::string> formatOf(const std::string& path, const std::string& streamFormat) {
  if (isStandardStream(path)) return streamFormat;
  const std::string ext = lower(fs::path(path).extension().string());
  if (ext == ".png") return std::string("png");
  if (ext == ".jpg" || ext == ".jpeg") return std::string("jpg");
  return makeError(path + ": the output must end in .png, .jpg or .jpeg");
}

bool exporting(const RenderOptions& o) {
  return !o.pdf.empty() || !o.svg.empty();
}

// Standard input holds one photo, and a batch's workers cannot share it.
Status checkStandardStreams(const RenderOptions& o) {
  const bool fromStdin = std::any_of(o.photos.begin(), o.photos.end(), isStandardStream);
  if (fromStdin && (o.photos.size() > 1 || !o.outDir.empty())) {
    return makeError("a photo from standard input (-) goes alone, with -o");
  }
  return Ok{};
}

// The format is judged as the writer will judge it: from the ending when -o is given, else from
// --format. So -o a.png --quality 80 is refused, while -o a.jpg passes even with --format png.
Status checkQuality(const RenderOptions& o) {
  if (!o.quality) return Ok{};
  if (*o.quality < 1 || *o.quality > 100) return makeError("--quality must be 1 to 100");
  auto format = o.output.empty() ? Result<std::string>(o.format) : formatOf(o.output, o.format);
  if (!format || *format != "jpg") {
    return makeError("--quality goes with JPEG output (.jpg, or --format jpg)");
  }
  return Ok{};
}

// Reports the first rule the options break, before a photo is read. renderOne relies on it: the
// style lookup there takes the value without testing it. workerArgs can leave out the export and
// project options because they are refused here together with --out-dir.
Status checkOptions(const RenderOptions& o) {
  if (o.source) {
    if (Status s = checkSiteSource(*o.source); !s) return s;
  }
  if (auto style = RenderStyleCatalogue::find(o.style); !style) return style.error();
  if (o.mix && (*o.mix < 0 || *o.mix > RenderStyleCatalogue::NUM_MIX_MODIFIERS)) {
    return makeError("--mix must be 0 to " +
                     std::to_string(RenderStyleCatalogue::NUM_MIX_MODIFIERS));
  }
  if (o.outline && (*o.outline < 0 || *o.outline > RenderStyleCatalogue::NUM_OUTLINE_MODIFIERS)) {
    return makeError("--outline must be 0 to " +
                     std::to_string(RenderStyleCatalogue::NUM_OUTLINE_MODIFIERS));
  }
  if (exporting(o) && (o.photos.size() > 1 || !o.outDir.empty())) {
    return makeError("--pdf and --svg take one photo, without --out-dir");
  }
  if (!o.svg.empty() && lower(fs::path(o.svg).extension().string()) != ".svg") {
    return makeError(o.svg + ": the SVG output must end in .svg");
  }
  if (o.photos.size() > 1 && o.outDir.empty()) {
    return makeError("several photos need --out-dir DIR");
  }
  const bool projects = std::any_of(o.photos.begin(), o.photos.end(),
                                    [](const std::string& p) { return isProjectPath(p); });
  if (projects && (o.photos.size() > 1 || !o.outDir.empty())) {
    return makeError("a project (.vexelon) goes alone, with -o, --pdf or --svg");
  }
  if (projects && (o.sourceGiven || o.screenGiven)) {
    return makeError(
        "a project brings its own sites and screen: --generator, --sites, "
        "--setting, --border, --density and --screen do not go with it");
  }
  if (!o.saveProject.empty()) {
    if (o.photos.size() > 1 || !o.outDir.empty()) {
      return makeError("--save-project takes one photo, without --out-dir");
    }
    if (std::any_of(o.photos.begin(), o.photos.end(), isStandardStream)) {
      return makeError("--save-project keeps the photo's file: give a file, not standard input");
    }
    if (!isProjectPath(o.saveProject)) {
      return makeError(o.saveProject + ": the project must end in .vexelon");
    }
  }
  if (!o.output.empty() && !o.outDir.empty()) return makeError("give -o or --out-dir, not both");
  if (o.output.empty() && o.outDir.empty() && !exporting(o) && o.saveProject.empty()) {
    return makeError("give -o OUT.png, --out-dir DIR, --pdf DIR, --svg OUT.svg or --save-project");
  }
  if (!o.output.empty()) {
    // Tested here so that a bad ending fails before the drawing, not after it.
    if (auto f = formatOf(o.output, o.format); !f) return f.error();
  }
  if (o.format != "png" && o.format != "jpg") return makeError("--format must be png or jpg");
  if (Status s = checkStandardStreams(o); !s) return s;
  if (Status s = checkQuality(o); !s) return s;
  if (o.jobs && *o.jobs < 1) return makeError("-j must be at least 1");
  return Ok{};
}

// Encodes a whole picture in memory, which suits the screen-size preview; full-size output goes
// through streamPicture.
Status writePicture(const RenderOptions& o, const BitmapData& picture, const std::string& out,
                    Existing existing) {
  auto format = formatOf(out, o.format);
  if (!format) return format.error();
  auto bytes = *format == "png" ? encodePng(picture)
               : o.quality      ? encodeJpeg(picture, *o.quality)
                                : encodeJpeg(picture);
  const std::string name = isStandardStream(out) ? "standard output" : out;
  if (!bytes) return makeError(name + ": " + bytes.error().message);
  if (isStandardStream(out)) return writeStandardOutput(*bytes);
  return writeFileAtomically(out, *bytes, existing);
}

// The full-size picture, each band going to the encoder as soon as it is drawn: the picture
// never exists whole. Nothing is left behind a failure; errors name the photo or the output.
Status streamPicture(const RenderOptions& o, Dizor& dizor, const BitmapData& photo,
                     double scaleToOriginal, const std::string& photoPath, const std::string& out,
                     Existing existing) {
  auto format = formatOf(out, o.format);
  if (!format) return format.error();
  const ImageFormat type = *format == "png" ? ImageFormat::Png : ImageFormat::Jpeg;
  const int quality = o.quality.value_or(DEFAULT_JPEG_QUALITY);
  const int w = photo.width();
  const int h = photo.height();
  auto writer = isStandardStream(out)
                    ? ImageRowWriter::openStandardOutput(type, w, h, false, quality)
                    : ImageRowWriter::open(out, type, w, h, false, quality, existing);
  if (!writer) return writer.error();
  // Both the drawing and the writer can fail inside the same call. The flag tells them apart: a
  // writer's error is passed on as it is, while a drawing error gets the photo's path in front.
  bool writeFailed = false;
  const Status drawn =
      finalRenderBands(dizor, photo, scaleToOriginal, [&](const BitmapData& band, int /*y0*/) {
        Status s = (*writer)->write(band);
        writeFailed = !s;
        return s;
      });
  if (!drawn) return writeFailed ? drawn : makeError(photoPath + ": " + drawn.error().message);
  return (*writer)->finish();
}

// One photo, start to end, as the app would: eat, sites, triangulation, the style and its
// modifier, then the preview or the full-size picture.
Status renderOne(const RenderOptions& o, const std::string& photoPath, const std::string& out,
                 Existing existing) {
  // Seeding comes before the sites are placed and happens for each photo, so a photo's random
  // sequence does not depend on its place in a batch.
  if (o.seed) Random::seed(*o.seed);
  Dizor dizor;
  // A project brings its photo, screen, sites and style; a photo gets them from the options.
  std::optional<ProjectFile> project;
  // project is filled only when the path is a project's; from here on, its having a value is what
  // tells the two cases apart.
  auto eaten = isProjectPath(photoPath) ? eatProjectFile(dizor, photoPath, project.emplace())
                                        : eatPhotoFile(dizor, photoPath, o.screen);
  if (!eaten) return eaten.error();
  if (o.source && !project) {
    if (Status placed = placeSites(dizor, *o.source, photoPath); !placed) return placed;
  }
  dizor.triangulize();

  RenderStyleState state;
  const bool ownStyle = project && !o.styleGiven;
  state.renderStyle = ownStyle ? project->style : RenderStyleCatalogue::find(o.style).value();
  state.renderStylePressed = true;
  int finalRenderDirty = 0;
  // The style is pressed on its own first and a modifier in a second apply, like two clicks in the
  // app. The outcome of the last apply gives the preview quality and style name used below.
  RenderStyleOutcome outcome = RenderStyleCatalogue::apply(state, dizor, finalRenderDirty);
  if (ownStyle) {
    // The project's saved state replaces the one just used, and is applied again only if it holds
    // a modifier.
    state = projectStyle(*project);
    if (project->modifier != ProjectFile::Modifier::None) {
      outcome = RenderStyleCatalogue::apply(state, dizor, finalRenderDirty);
    }
  } else if (o.mix) {
    // --mix wins when --outline is given as well.
    state.renderMixMod = *o.mix;
    state.renderMixModPressed = true;
    outcome = RenderStyleCatalogue::apply(state, dizor, finalRenderDirty);
  } else if (o.outline) {
    state.renderOutlineMod = *o.outline;
    state.renderOutlineModPressed = true;
    outcome = RenderStyleCatalogue::apply(state, dizor, finalRenderDirty);
  }
  // Written once every picture and export is: its preview draws into the engine's picture.
  const auto saveProject = [&]() -> Status {
    if (o.saveProject.empty()) return Ok{};
    std::vector<uint8_t> photo;
    if (project) {
      // The bytes can be moved out, as renderOne calls this once, on its way out.
      photo = std::move(project->photo);
    } else {
      // The photo is stored as the file holds it, not re-encoded; checkOptions has ruled out
      // standard input, which could not be read twice.
      auto bytes = readFile(photoPath);
      if (!bytes) return bytes.error();
      photo = std::move(bytes).value();
    }
    const ScreenSize screen =
        project ? ScreenSize{project->screenWidth, project->screenHeight} : o.screen;
    return saveProjectFile(o.saveProject, dizor, std::move(photo),
                           project ? project->photoName : photoPath, screen, state,
                           outcome.previewQuality, project ? std::nullopt : o.source);
  };

  // eat's scale leads from the photo to the screen, so a scale of 0.25 makes one screen unit 4
  // photo pixels.
  const double scaleToOriginal = 1 / eaten->scale;
  bool finalRendered = false;
  if (!out.empty()) {
    if (o.preview) {
      // The preview is drawn at screen size into the engine's own bitmap, which saveProject may
      // draw over later.
      Status drawn =
          dizor.render(dizor.bitmapData, dizor.originalScreenSizeBmd, outcome.previewQuality, 1);
      if (!drawn) return makeError(photoPath + ": " + drawn.error().message);
      if (Status written = writePicture(o, dizor.bitmapData, out, existing); !written) {
        return written;
      }
    } else {
      if (Status written = streamPicture(o, dizor, eaten->photo.picture, scaleToOriginal, photoPath,
                                         out, existing);
          !written) {
        return written;
      }
      finalRendered = true;
    }
  }
  if (!exporting(o)) return saveProject();

  // The export reads the outline widths and effect colours of the full-size render, as the
  // share panel's does; its pixels are not needed.
  const int width = eaten->photo.picture.width();
  const int height = eaten->photo.picture.height();
  // streamPicture has already run these effects; after a preview, or with no picture at all, they
  // are still to do.
  if (!finalRendered) finalRenderEffects(dizor, scaleToOriginal);
  // The full-size pixels are released before the exports, which need just the width and height
  // taken above.
  eaten->photo.picture.dispose();
  if (!o.svg.empty()) {
    if (Status s = writeSvgExport(dizor, width, height, scaleToOriginal, o.svg); !s) return s;
  }
  if (!o.pdf.empty()) {
    if (Status s = writePdfExport(dizor, width, height, scaleToOriginal, outcome.renderStyleName,
                                  state, o.pdf);
        !s) {
      return s;
    }
  }
  return saveProject();
}

// Values go after '=' and the photo after "--", so that none is taken for an option.
std::vector<std::string> workerArgs(const RenderOptions& o, const std::string& photo,
                                    const std::string& out) {
  // The worker is given an output instead of --out-dir, so it draws one photo itself and starts no
  // batch of its own. The format travels as the ending of out, and a photo named -x.jpg stays a
  // photo behind "--".
  std::vector<std::string> a = {
      "render", "--output=" + out, "--style=" + o.style,
      "--screen=" + std::to_string(o.screen.width) + "x" + std::to_string(o.screen.height),
      "--batch-worker=" + std::to_string(::getpid())};
  if (o.source) {
    const SiteSource& s = *o.source;
    if (!s.generator.empty()) a.push_back("--generator=" + s.generator);
    if (!s.sitesFile.empty()) a.push_back("--sites=" + s.sitesFile);
    if (s.setting) a.push_back("--setting=" + std::to_string(*s.setting));
    a.push_back("--border=" + std::to_string(s.border));
    if (s.density) a.push_back("--density=" + shortestText(*s.density));
  }
  if (o.mix) a.push_back("--mix=" + std::to_string(*o.mix));
  if (o.outline) a.push_back("--outline=" + std::to_string(*o.outline));
  if (o.seed) a.push_back("--seed=" + std::to_string(*o.seed));
  if (o.quality) a.push_back("--quality=" + std::to_string(*o.quality));
  if (o.preview) a.emplace_back("--preview");
  if (o.overwrite) a.emplace_back("--overwrite");
  a.insert(a.end(), {"--", photo});
  return a;
}

// Every photo gets its own picture, in the order given: its stem, else the stem with the first
// free "-2", "-3", ...; a picture already in the folder keeps its name unless it may be replaced.
std::vector<std::string> outputNames(const RenderOptions& o) {
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const std::string& photo : o.photos) {
    std::string stem = fs::path(photo).stem().string();
    if (stem.empty()) stem = "picture";
    // With photos a/cat.jpg and b/cat.png and --format png the names are cat.png and cat-2.png. If
    // the folder already holds cat.png and --overwrite is off, they are cat-2.png and cat-3.png.
    for (int n = 1;; ++n) {
      const std::string name = (n == 1 ? stem : stem + "-" + std::to_string(n)) + "." + o.format;
      const fs::path path = fs::path(o.outDir) / name;
      std::error_code ec;
      // symlink_status looks at the link itself, so a link whose target is gone still counts as a
      // name in use.
      if (taken.contains(name) || (!o.overwrite && fs::exists(fs::symlink_status(path, ec)))) {
        continue;
      }
      taken.insert(name);
      // One name is added per photo, so outputs[i] belongs to photos[i]; runRender pairs them by
      // index.
      names.push_back(path.string());
      break;
    }
  }
  return names;
}

}  // namespace

int runRender(const RenderOptions& options) {
  if (Status ok = checkOptions(options); !ok) return fail(ok.error().message);
  // A worker whose parent can no longer be followed stops with status 1 and adds no message here.
  if (options.batchParent != 0 && !followBatchParent(options.batchParent)) return 1;
  if (Status ok = checkOutputPlaces(renderOutputPlaces(options)); !ok) {
    return fail(ok.error().message);
  }
  if (options.outDir.empty()) {
    // The parent chose a free name earlier, and a file may have appeared there since, so a worker
    // without --overwrite asks to keep it. A plain -o replaces what is there.
    const Existing existing =
        options.batchParent != 0 && !options.overwrite ? Existing::Keep : Existing::Replace;
    const Status done = renderOne(options, options.photos.front(), options.output, existing);
    return done ? 0 : fail(done.error().message);
  }
  std::error_code ec;
  fs::create_directories(options.outDir, ec);
  // The folder is tested rather than ec: one that was there already serves as well as a new one.
  if (!fs::is_directory(options.outDir)) {
    return fail(options.outDir, "cannot make the output folder");
  }
  const std::vector<std::string> outputs = outputNames(options);
  // One photo needs no worker process, so it is drawn here, with the same rule on existing files.
  if (outputs.size() == 1) {
    const Status done = renderOne(options, options.photos.front(), outputs.front(),
                                  options.overwrite ? Existing::Replace : Existing::Keep);
    if (!done) return fail(done.error().message);
    std::cout << outputs.front() << '\n';
    return 0;
  }
  std::vector<BatchJob> jobs;
  for (size_t i = 0; i < outputs.size(); ++i) {
    jobs.push_back(
        {options.photos[i], outputs[i], workerArgs(options, options.photos[i], outputs[i])});
  }
  const BatchOutcome outcome =
      runBatch(jobs, batchParallelism(options.jobs, ThreadPool::usableCores()), options.outDir);
  // Names are printed after the whole batch, in the order the photos were given, and those not
  // written are left out.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (outcome.written[i]) std::cout << jobs[i].output << '\n';
  }
  return outcome.failed == 0 ? 0 : 1;
}

}  // namespace vexelon::cli
