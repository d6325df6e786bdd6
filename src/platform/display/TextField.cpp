/*
 * Measures and draws a text field with Pango on Cairo. The setters drop the cached metrics through
 * changed when a value really differs; metrics lays the text out again on the next request, and
 * paintContent uses the result to place and bound the drawing. Both build their layout with
 * makeLayout from the same properties and the same size cap, which keeps the measured box in step
 * with what is drawn. The field's origin is the alignment point on the first baseline, so text
 * above that line has negative y.
 */
#include "platform/display/TextField.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/display/CairoPaint.h"

namespace vexelon {
namespace {

double channel(uint32_t rgb, int shift) {
  return ((rgb >> shift) & 0xFF) / 255.0;
}

// Metrics are not rounded to the device grid, so the layout is the same at every scale and a
// field keeps its size whatever resolution it is drawn at.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, double size, TextAlign align,
                        const std::string& font, bool bold) {
  // The caller owns the returned layout and must release it with g_object_unref.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // The layout must be told that its context's font options were changed, or it could go on using
  // what it had worked out before.
  pango_layout_context_changed(layout);

  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, font.c_str());
  pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is in user units rather than points, so no screen resolution enters into it.
  // Pango counts in 1/1024 of a unit: size 12 is passed as 12288.
  pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  pango_layout_set_alignment(layout, align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                     : align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  } else {
    // Pango needs valid UTF-8, so bad bytes are replaced in a copy. Its length may differ from the
    // original's, hence the -1, which reads up to the terminator.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
  return layout;
}

Bounds toBounds(const PangoRectangle& r) {
  return {static_cast<double>(r.x) / PANGO_SCALE, static_cast<double>(r.y) / PANGO_SCALE,
          static_cast<double>(r.width) / PANGO_SCALE, static_cast<double>(r.height) / PANGO_SCALE};
}

}  // namespace

void TextField::changed() {
  // Must come before contentChanged, so that anything asking for metrics during that call gets
  // fresh ones.
  _metricsKnown = false;
  contentChanged();
}

void TextField::setText(std::string text) {
  if (_text == text) return;
  _text = std::move(text);
  changed();
}

void TextField::setSize(double size) {
  if (_size == size) return;
  _size = size;
  changed();
}

void TextField::setColor(uint32_t rgb) {
  if (_color == rgb) return;
  _color = rgb;
  changed();
}

void TextField::setAlign(TextAlign align) {
  if (_align == align) return;
  _align = align;
  changed();
}

void TextField::setFont(std::string family) {
  if (_font == family) return;
  _font = std::move(family);
  changed();
}

void TextField::setBold(bool bold) {
  if (_bold == bold) return;
  _bold = bold;
  changed();
}

const TextField::Metrics& TextField::metrics() const {
  if (_metricsKnown) return _metrics;
  _metrics = {};
  // Set before the early return, so the empty result for empty text is cached too. The test
  // !(_size > 0) also catches a NaN size, which _size <= 0 would let through.
  _metricsKnown = true;
  if (_text.empty() || !(_size > 0)) return _metrics;
  // Nothing is drawn on this 1 by 1 surface; Pango just needs a Cairo context to lay text out.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = makeLayout(cr, _text, std::min(_size, MAX_SIZE), _align, _font, _bold);
  PangoRectangle ink{}, logical{};
  pango_layout_get_extents(layout, &ink, &logical);
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  const Bounds lb = toBounds(logical);
  // Shifts the layout so that x = 0 is its alignment point: a width of 80 gives -40 when centred,
  // -80 when right-aligned and 0 when left-aligned.
  const double left = _align == TextAlign::Center  ? -lb.width / 2
                      : _align == TextAlign::Right ? -lb.width
                                                   : 0;
  _metrics.left = left;
  _metrics.baseline = baseline;
  // Pango measures down from the layout's top, so subtracting the baseline puts y = 0 on the first
  // line's baseline: with a baseline of 15, a top of 0 becomes -15.
  _metrics.box = {left + lb.x, lb.y - baseline, lb.width, lb.height};
  const Bounds ib = toBounds(ink);
  // The union covers glyphs that reach outside the logical box, such as slanted or swashed ones,
  // so they are not cut off when painted.
  _metrics.ink = Bounds{left + ib.x, ib.y - baseline, ib.width, ib.height}.united(_metrics.box);
  return _metrics;
}

Status TextField::paintContent(BitmapData& target, const Matrix& toTarget, double alpha) const {
  const Metrics& m = metrics();
  if (m.ink.empty()) return Ok{};
  return paintWithCairo(target, m.ink.transformed(toTarget).expanded(2), alpha, [&](cairo_t* cr) {
    const cairo_matrix_t cm{toTarget.a, toTarget.b,  toTarget.c,
                            toTarget.d, toTarget.tx, toTarget.ty};
    // Applied before the layout is made, because Pango takes the context's current transform into
    // account when creating it.
    cairo_transform(cr, &cm);
    PangoLayout* layout = makeLayout(cr, _text, std::min(_size, MAX_SIZE), _align, _font, _bold);
    cairo_set_source_rgb(cr, channel(_color, 16), channel(_color, 8), channel(_color, 0));
    // pango_cairo_show_layout puts the layout's top left corner at the current point, so starting
    // one baseline higher lands the first baseline on y = 0, as in metrics.
    cairo_move_to(cr, m.left, -m.baseline);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  });
}

}  // namespace vexelon
