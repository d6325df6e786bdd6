/*
 * Loads an SVG through librsvg and draws, measures or hit-tests single elements of it by id.
 * fromData builds the handle and settles the viewport; after that the rendering calls pass ids as
 * "#id" references with that viewport, so coordinates stay in the document's own user space and
 * the caller's matrix does the placing. paint and covers first unite the elements' ink bounds,
 * taken from a cache in Impl, to limit the area of work, then hand a drawing callback to the Cairo
 * helpers. paintFitted bypasses both the cache and the stored viewport.
 */
#include "platform/display/SvgDocument.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <map>

#include "platform/display/CairoPaint.h"

namespace vexelon {

struct SvgDocument::Impl {
  RsvgHandle* handle = nullptr;
  // The document's viewport in its own units, so that user space maps to itself.
  RsvgRectangle viewport{0, 0, 100, 100};
  // Ink bounds by element id, filled on demand by the const inkBounds. Since paint and covers
  // write here too, without a lock, calls on one document must not overlap between threads.
  mutable std::map<std::string, Bounds> ink;

  ~Impl() {
    if (handle != nullptr) g_object_unref(handle);
  }

  void render(cairo_t* cr, std::span<const std::string> ids) const {
    for (const std::string& id : ids) {
      GError* error = nullptr;
      const std::string ref = "#" + id;
      // An element that fails to draw leaves the others standing; the loader checked them all.
      if (!rsvg_handle_render_layer(handle, cr, ref.c_str(), &viewport, &error)) {
        // Frees the error and resets it to null, as GLib wants before an error pointer is used
        // again.
        g_clear_error(&error);
      }
    }
  }
};

namespace {

void applyMatrix(cairo_t* cr, const Matrix& m) {
  const cairo_matrix_t cm{m.a, m.b, m.c, m.d, m.tx, m.ty};
  cairo_transform(cr, &cm);
}

}  // namespace

SvgDocument::SvgDocument(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

SvgDocument::~SvgDocument() = default;

Result<std::shared_ptr<SvgDocument>> SvgDocument::fromData(std::string_view svg,
                                                           const std::string& basePath,
                                                           const std::string& userStylesheet) {
  auto impl = std::make_unique<Impl>();
  // The stream reads svg's bytes in place, with no destroy callback, so they must stay alive until
  // the synchronous load below has finished. After that the stream and base references can be
  // dropped.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
  GFile* base = basePath.empty() ? nullptr : g_file_new_for_path(basePath.c_str());
  GError* error = nullptr;
  impl->handle =
      rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(stream);
  if (base != nullptr) g_object_unref(base);
  if (impl->handle == nullptr) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return makeError("unreadable SVG: " + message);
  }
  // The error is still null here because loading succeeded. If styling fails, the early return
  // destroys impl, whose destructor releases the handle.
  if (!userStylesheet.empty() &&
      !rsvg_handle_set_stylesheet(impl->handle,
                                  reinterpret_cast<const guint8*>(userStylesheet.data()),
                                  userStylesheet.size(), &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return makeError("could not style the SVG: " + message);
  }
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(impl->handle, &hasWidth, &width, &hasHeight, &height,
                                       &hasViewBox, &viewBox);
  if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    // Making the viewport equal to the viewBox gives a scale of 1 and no shift: with viewBox "10
    // 20 200 100" the viewport is x 10, y 20, 200 by 100, so the point (10, 20) stays at (10, 20).
    // A viewBox with a zero side can't be used this way and takes the other branch.
    impl->viewport = viewBox;
  } else {
    // Without a viewBox nothing is scaled: any viewport at the origin keeps user space.
    impl->viewport = {0, 0, 100, 100};
  }
  return std::shared_ptr<SvgDocument>(new SvgDocument(std::move(impl)));
}

// Measures an element once and remembers the answer. A failed query is cached as well, as default
// Bounds, so an unknown id costs one lookup in librsvg and is not reported as an error.
Bounds SvgDocument::inkBounds(const std::string& id) const {
  if (const auto it = _impl->ink.find(id); it != _impl->ink.end()) return it->second;
  RsvgRectangle ink{}, logical{};
  GError* error = nullptr;
  const std::string ref = "#" + id;
  Bounds b;
  if (rsvg_handle_get_geometry_for_layer(_impl->handle, ref.c_str(), &_impl->viewport, &ink,
                                         &logical, &error)) {
    b = {ink.x, ink.y, ink.width, ink.height};
  }
  g_clear_error(&error);
  _impl->ink.emplace(id, b);
  return b;
}

Status SvgDocument::paint(std::span<const std::string> ids, BitmapData& target,
                          const Matrix& docToTarget, double alpha) const {
  Bounds area;
  for (const std::string& id : ids) area = area.united(inkBounds(id).transformed(docToTarget));
  // The margin of 2 is added after the transform, so it is in target units whatever the scale,
  // leaving room for antialiased edges.
  return paintWithCairo(target, area.expanded(2), alpha, [&](cairo_t* cr) {
    applyMatrix(cr, docToTarget);
    _impl->render(cr, ids);
  });
}

Status SvgDocument::paintFitted(BitmapData& target) const {
  const Bounds area{0, 0, static_cast<double>(target.width()),
                    static_cast<double>(target.height())};
  // Two results are kept apart: painted is the helper's own outcome, drawn is librsvg's, set from
  // inside the callback. The helper's failure takes precedence when both are there.
  Status drawn = Ok{};
  Status painted = paintWithCairo(target, area, 1, [&](cairo_t* cr) {
    const RsvgRectangle viewport{0, 0, area.width, area.height};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(_impl->handle, cr, &viewport, &error)) {
      drawn = makeError(std::string("cannot draw the SVG: ") +
                        (error != nullptr ? error->message : "unknown error"));
      g_clear_error(&error);
    }
  });
  return painted ? drawn : painted;
}

bool SvgDocument::covers(std::span<const std::string> ids, const Matrix& docToStage,
                         Point stagePoint) const {
  Bounds area;
  for (const std::string& id : ids) area = area.united(inkBounds(id).transformed(docToStage));
  // A cheap rejection by bounding box, with a margin of 1, spares most misses the rendering.
  // Inside the box the elements are really drawn, so a hole in a shape can still answer false.
  if (!area.expanded(1).contains(stagePoint)) return false;
  return coversWithCairo(stagePoint, [&](cairo_t* cr) {
    applyMatrix(cr, docToStage);
    _impl->render(cr, ids);
  });
}

}  // namespace vexelon
