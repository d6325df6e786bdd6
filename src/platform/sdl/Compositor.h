#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/base/Result.h"
#include "platform/display/DisplayLayer.h"
#include "platform/raster/BitmapData.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace vexelon {

// Draws a display tree's pictures with a renderer's textures, one texture per picture source.
// A texture is made or refilled only when its picture's version or size changes, so an idle
// frame uploads nothing; the textures of sources that were not drawn in a frame are freed at
// its end.
class Compositor {
 public:
  // The renderer must outlive the compositor.
  explicit Compositor(SDL_Renderer* renderer);
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Draws the layers, bottom to top, over what the renderer holds. A picture that cannot be
  // uploaded or drawn is left out and its error returned; the others are drawn all the same.
  Status draw(const std::vector<DisplayLayer>& layers);
  // Frees every texture (the renderer lost them, or is about to go).
  void releaseAll();

  uint64_t uploads() const { return _uploads; }
  std::size_t textureCount() const { return _textures.size(); }

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    uint64_t version = 0;
    uint64_t frame = 0;
    // Texture pixels per picture pixel: below 1 when the picture is larger than the renderer
    // takes and was reduced (into `reduced`) before upload.
    double reduction = 1;
    BitmapData reduced;
  };

  Entry* textureFor(const DisplayLayer& layer, Status& status);
  Status upload(Entry& e, const BitmapData& picture);
  Status drawLayer(const Entry& e, const DisplayLayer& layer);

  SDL_Renderer* _renderer;
  int _maxTextureSide;
  std::unordered_map<uint64_t, Entry> _textures;
  uint64_t _frame = 0;
  uint64_t _uploads = 0;
};

}  // namespace vexelon
