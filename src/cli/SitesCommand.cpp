/*
 * Runs the sites command: it loads a photo, places sites on it through the same placeSites a
 * render uses and writes them as a JSON document, with an optional overlay picture. The document
 * carries the engine's picture size, which placeSites compares when the file is given back through
 * --sites.
 */
#include "cli/Commands.h"
#include "cli/SitesJson.h"
#include "platform/base/File.h"
#include "platform/base/Random.h"
#include "platform/raster/ImageEncoder.h"

namespace vexelon::cli {

namespace {

// The screen-size original with a white cross on every site.
Result<std::vector<uint8_t>> overlayPng(const Dizor& d) {
  // A copy, so that the crosses do not mark the engine's own original.
  BitmapData picture = d.originalScreenSizeBmd.clone();
  for (const Site* s : d.sites()) {
    Dizor::drawBigDot(picture, s->x, s->y, 0xFFFFFF);
    picture.setPixel(s->x, s->y, 0xFFFFFF);
  }
  return encodePng(picture);
}

}  // namespace

int runSites(const SitesOptions& options) {
  if (Status ok = checkSiteSource(options.source); !ok) return fail(ok.error().message);
  // The seed must be set before placeSites if a generator's random choices are to repeat.
  if (options.seed) Random::seed(*options.seed);

  Dizor dizor;
  auto eaten = eatPhotoFile(dizor, options.photo, options.screen);
  if (!eaten) return fail(eaten.error().message);
  if (Status placed = placeSites(dizor, options.source, options.photo); !placed) {
    return fail(placed.error().message);
  }

  SitesDocument doc{dizor.w(), dizor.h(), {}};
  doc.sites.reserve(dizor.sites().size());
  for (const Site* s : dizor.sites()) doc.sites.emplace_back(s->x, s->y);
  const std::string text = serializeSitesJson(doc) + "\n";

  // The overlay goes first: if it fails, no sites are written.
  if (!options.overlay.empty()) {
    auto png = overlayPng(dizor);
    if (!png) return fail(options.overlay, png.error().message);
    if (Status written = writeFileAtomically(options.overlay, *png); !written) {
      return fail(written.error().message);
    }
  }
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  if (Status written = writeOutput(options.output, {data, text.size()}); !written) {
    return fail(written.error().message);
  }
  return 0;
}

}  // namespace vexelon::cli
