#pragma once

#include <cstdint>
#include <string>

namespace vexelon {

// What the window's frames cost. Compositing is everything from collecting the stage's
// pictures to the renderer having drawn them (uploads included), without presenting; the
// times are those of the presented frames.
struct FrameStats {
  // Frames run while the window was not minimised.
  uint64_t frames = 0;
  // Frames drawn and shown: those in which something shown changed, or the screen was lost.
  uint64_t presentedFrames = 0;
  // The number (as `frames` counts) of the frame last presented.
  uint64_t lastPresentedFrame = 0;
  // Frame slots passed over because a frame ended after the next one was due.
  uint64_t skippedFrames = 0;
  double totalCompositeMs = 0;
  double maxCompositeMs = 0;
  double lastCompositeMs = 0;
  // Pictures sent to the renderer, counted since the window opened; and textures held now.
  uint64_t textureUploads = 0;
  uint64_t textures = 0;
  // Frames in which a picture could not be made or drawn, and the latest such error.
  uint64_t failedFrames = 0;
  std::string lastError;

  double meanCompositeMs() const {
    return presentedFrames == 0 ? 0 : totalCompositeMs / static_cast<double>(presentedFrames);
  }
};

}  // namespace vexelon
