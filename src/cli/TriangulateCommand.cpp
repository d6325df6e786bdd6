/*
 * Turns a JSON list of sites into JSON triangles with their colours on standard output. The sites
 * are read and checked first, then the engine is fed a picture of the size they were made for, and
 * only then are they added and triangulated. The output is read straight from the engine's own
 * records, so the engine has to live until the JSON is built. A failure on the way returns before
 * that JSON is printed.
 */
#include <cstdio>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "camera/PhotoReader.h"
#include "cli/Commands.h"
#include "cli/SitesJson.h"
#include "cli/StandardStreams.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"

namespace vexelon::cli {

namespace {
// The mask keeps the low 24 bits, so the text is seven characters and fills buf exactly with its
// terminator: 0xFF00A0C8 gives #00A0C8.
std::string hexColor(uint32_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
  return buf;
}

Result<std::string> readSitesText(const std::string& file) {
  if (file.empty() || isStandardStream(file)) {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  auto bytes = readFile(file);
  if (!bytes) return bytes.error();
  return std::string(bytes->begin(), bytes->end());
}
}  // namespace

int runTriangulate(const TriangulateOptions& options) {
  const bool sitesFromStdin = options.sitesFile.empty() || isStandardStream(options.sitesFile);
  if (sitesFromStdin && options.photo && isStandardStream(*options.photo)) {
    return fail("standard input holds the sites, so --photo - cannot read it too");
  }
  const std::string source = sitesFromStdin ? STANDARD_INPUT_NAME : options.sitesFile;
  auto text = readSitesText(options.sitesFile);
  if (!text) return fail(text.error().message);  // names the file
  auto doc = parseSitesJson(*text);
  if (!doc) return fail(source, doc.error().message);

  Dizor dizor;
  if (options.photo) {
    auto eaten = eatPhotoFile(dizor, *options.photo, options.screen);
    if (!eaten) return fail(eaten.error().message);
    // Sites are pixel positions in the fitted picture, so they only make sense when the photo
    // fills exactly the size the document states.
    if (dizor.w() != doc->width || dizor.h() != doc->height) {
      return fail(source, "the sites are for a " + std::to_string(doc->width) + " x " +
                              std::to_string(doc->height) + " picture, but " + *options.photo +
                              " fills " + std::to_string(dizor.w()) + " x " +
                              std::to_string(dizor.h()) + " on this screen");
    }
  } else {
    auto black = BitmapData::create(doc->width, doc->height, false, 0x000000);
    if (!black) return fail(source, black.error().message);
    auto eaten = dizor.eat(*black, doc->width, doc->height);
    if (!eaten) return fail(source, eaten.error().message);
  }

  for (const auto& [x, y] : doc->sites) dizor.addSite(x, y);
  dizor.triangulize();

  nlohmann::json sites = nlohmann::json::array();
  for (const Site* s : dizor.sites()) sites.push_back({s->x, s->y});
  nlohmann::json triangles = nlohmann::json::array();
  nlohmann::json colors = nlohmann::json::array();
  for (const Triangle* t : dizor.triangles()) {
    triangles.push_back({t->sa->x, t->sa->y, t->sb->x, t->sb->y, t->sc->x, t->sc->y});
    // Pushed in the same pass as the corners, so colors[i] belongs to triangles[i].
    colors.push_back(
        {hexColor(t->colorMid), hexColor(t->colorAB), hexColor(t->colorBC), hexColor(t->colorCA)});
  }
  // The ordered type keeps the keys as inserted; a plain nlohmann::json object would sort them and
  // put colors first.
  nlohmann::ordered_json out;
  out["sites"] = sites;
  out["triangles"] = triangles;
  out["colors"] = colors;
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace vexelon::cli
