/*
 * Puts a list of layers on screen through SDL: find or fill each layer's texture, draw it, then
 * sweep out what went unused. A frame counter ties the steps together: textureFor() stamps an
 * entry with the current number, and the sweep in draw() destroys entries that carry an older one.
 * Pictures too large for the renderer are shrunk in upload(), and drawLayer() undoes the shrinking
 * in the matrix, so both work from the entry's reduction.
 */
#include "platform/sdl/Compositor.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/display/MatrixOps.h"
#include "platform/sdl/TexturePlacement.h"

namespace vexelon {
namespace {

// Renderers that state no limit (the software one) get this one: beyond it a texture costs
// more memory than showing it at screen size is worth.
constexpr int DEFAULT_MAX_TEXTURE_SIDE = 16384;

// SDL keeps only the latest message, so this must run before another SDL call can replace it.
Error sdlError(const std::string& what) {
  return makeError(what + ": " + SDL_GetError());
}

// The negated test also turns NaN into 0. Otherwise rounds to the nearest step: 0.5 gives 127.5,
// hence 128, and 0.001 gives 0, which drawLayer() skips.
Uint8 alphaByte(double alpha) {
  if (!(alpha > 0)) return 0;
  return static_cast<Uint8>(std::lround(std::min(alpha, 1.0) * 255));
}

}  // namespace

Compositor::Compositor(SDL_Renderer* renderer)
    : _renderer(renderer), _maxTextureSide(DEFAULT_MAX_TEXTURE_SIDE) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) == 0) {
    // The smaller limit serves both directions; 0 means the renderer states none, and the default
    // stays.
    const int side = std::min(info.max_texture_width, info.max_texture_height);
    if (side > 0) _maxTextureSide = std::min(side, DEFAULT_MAX_TEXTURE_SIDE);
  }
}

Compositor::~Compositor() {
  releaseAll();
}

void Compositor::releaseAll() {
  for (auto& [id, e] : _textures) SDL_DestroyTexture(e.texture);
  _textures.clear();
}

Status Compositor::draw(const std::vector<DisplayLayer>& layers) {
  ++_frame;
  Status status = Ok{};
  for (const DisplayLayer& layer : layers) {
    if (layer.picture == nullptr || layer.picture->empty()) continue;
    // Runs before visibility is known, so a fully faded layer keeps its texture for as long as it
    // stays in the list.
    const Entry* e = textureFor(layer, status);
    if (e == nullptr) continue;
    // Only the first error of a frame is kept; later ones do not replace it.
    if (Status st = drawLayer(*e, layer); !st && status) status = st;
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.frame == _frame) {
      ++it;
    } else {
      SDL_DestroyTexture(it->second.texture);
      it = _textures.erase(it);
    }
  }
  return status;
}

Compositor::Entry* Compositor::textureFor(const DisplayLayer& layer, Status& status) {
  const BitmapData& picture = *layer.picture;
  auto [it, added] = _textures.try_emplace(layer.sourceId);
  Entry& e = it->second;
  e.frame = _frame;
  // Compares the picture's own size, not the texture's, which differs when the picture was
  // reduced.
  if (!added && e.version == layer.version && e.pictureWidth == picture.width() &&
      e.pictureHeight == picture.height()) {
    return &e;
  }
  Status st = upload(e, picture);
  if (!st) {
    // The entry is dropped whole, since its texture may be missing or hold old pixels; the next
    // frame with this source starts from nothing.
    if (status) status = st;
    SDL_DestroyTexture(e.texture);
    _textures.erase(it);
    return nullptr;
  }
  e.version = layer.version;
  return &e;
}

Status Compositor::upload(Entry& e, const BitmapData& picture) {
  const BitmapData* pixels = &picture;
  e.reduction = 1;
  if (picture.width() > _maxTextureSide || picture.height() > _maxTextureSide) {
    // One factor for both sides keeps the proportions. With a limit of 16384, a 32768 × 1001
    // picture gives 0.5 and a 16384 × 501 texture: ceil keeps the last half row, and clamp stops a
    // rounding error from passing the limit.
    e.reduction = std::min(static_cast<double>(_maxTextureSide) / picture.width(),
                           static_cast<double>(_maxTextureSide) / picture.height());
    const int w =
        std::clamp(static_cast<int>(std::ceil(picture.width() * e.reduction)), 1, _maxTextureSide);
    const int h =
        std::clamp(static_cast<int>(std::ceil(picture.height() * e.reduction)), 1, _maxTextureSide);
    if (Status st = e.reduced.recycleAndFill(w, h, picture.transparent(), 0); !st) return st;
    Matrix shrink;
    shrink.scale(e.reduction, e.reduction);
    e.reduced.draw(picture, shrink, nullptr, true);
    pixels = &e.reduced;
  } else {
    e.reduced.dispose();
  }
  const int w = pixels->width();
  const int h = pixels->height();
  // A picture that changed but kept its size refills the texture it already has.
  if (e.texture == nullptr || e.textureWidth != w || e.textureHeight != h) {
    SDL_DestroyTexture(e.texture);
    // ARGB8888 is a packed format in the machine's byte order, as our pixels are; with the
    // blend mode it takes straight (unpremultiplied) alpha, as our pixels have.
    e.texture =
        SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (e.texture == nullptr) return sdlError("cannot make a texture");
    e.textureWidth = w;
    e.textureHeight = h;
  }
  if (SDL_UpdateTexture(e.texture, nullptr, pixels->pixels().data(), w * 4) != 0) {
    return sdlError("cannot upload a picture");
  }
  ++_uploads;
  e.pictureWidth = picture.width();
  e.pictureHeight = picture.height();
  return Ok{};
}

Status Compositor::drawLayer(const Entry& e, const DisplayLayer& layer) {
  const Uint8 alpha = alphaByte(layer.alpha);
  if (alpha == 0) return Ok{};
  Matrix m = layer.transform;
  // The layer's transform counts in picture pixels, but a reduced texture has fewer; scaling by 1
  // / reduction makes up for it, by 2 for a reduction of 0.5.
  if (e.reduction != 1) {
    Matrix grow;
    grow.scale(1 / e.reduction, 1 / e.reduction);
    m = concat(grow, m);
  }
  const TexturePlacement p = TexturePlacement::of(m, e.textureWidth, e.textureHeight);
  if (!p.visible) return Ok{};
  SDL_Texture* t = e.texture;
  // The texture remembers this mode, and layers of one source share a texture, so it is set again
  // for each draw.
  SDL_SetTextureScaleMode(t, layer.smoothing ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  int rc = 0;
  if (p.slanted) {
    // Two triangles carry any affine matrix; the fade goes in the corners' colour.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(t, 255);
    const double w = e.textureWidth;
    const double h = e.textureHeight;
    const std::array<Point, 4> corners = {Point{0, 0}, Point{w, 0}, Point{w, h}, Point{0, h}};
    const std::array<SDL_FPoint, 4> uv = {SDL_FPoint{0, 0}, SDL_FPoint{1, 0}, SDL_FPoint{1, 1},
                                          SDL_FPoint{0, 1}};
    std::array<SDL_Vertex, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) {
      const Point q = m.transformPoint(corners[i]);
      v[i].position = {static_cast<float>(q.x), static_cast<float>(q.y)};
      v[i].color = {255, 255, 255, alpha};
      v[i].tex_coord = uv[i];
    }
    // Both triangles share the diagonal from corner 0 to corner 2; corners and uv must stay in the
    // same order.
    static constexpr std::array<int, 6> indices = {0, 1, 2, 0, 2, 3};
    rc = SDL_RenderGeometry(_renderer, t, v.data(), 4, indices.data(), 6);
  } else if (p.angle == 0 && !p.flipHorizontal && !p.flipVertical) {
    // Whole pixels: pictures side by side meet without gaps or overlaps, and a picture at its
    // own size is copied rather than resampled. Opaque ones are copied without blending.
    const double x0 = std::round(p.x);
    const double y0 = std::round(p.y);
    // The size comes from the rounded edges, not from rounding the width: x 10.4 and width 20.3
    // give 10 to 31, and a neighbour starting at 30.7 also starts at 31.
    const SDL_FRect dst = {static_cast<float>(x0), static_cast<float>(y0),
                           static_cast<float>(std::round(p.x + p.width) - x0),
                           static_cast<float>(std::round(p.y + p.height) - y0)};
    const bool opaque = !layer.picture->transparent() && alpha == 255;
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(t, alpha);
    rc = SDL_RenderCopyF(_renderer, t, nullptr, &dst);
  } else {
    // Turned pictures blend even when opaque: the corners around them are transparent.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(t, alpha);
    const SDL_FRect dst = {static_cast<float>(p.x), static_cast<float>(p.y),
                           static_cast<float>(p.width), static_cast<float>(p.height)};
    // SDL would turn the picture about its centre; this makes it turn about the rectangle's top
    // left corner.
    const SDL_FPoint corner = {0, 0};
    const int flip =
        (p.flipHorizontal ? SDL_FLIP_HORIZONTAL : 0) | (p.flipVertical ? SDL_FLIP_VERTICAL : 0);
    rc = SDL_RenderCopyExF(_renderer, t, nullptr, &dst, p.angle, &corner,
                           static_cast<SDL_RendererFlip>(flip));
  }
  if (rc != 0) return sdlError("cannot draw a picture");
  return Ok{};
}

}  // namespace vexelon
