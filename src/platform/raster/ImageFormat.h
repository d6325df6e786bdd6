#pragma once

namespace vexelon {

// Heif covers every picture in the HEIF container, AVIF included.
enum class ImageFormat { Unknown, Jpeg, Png, Heif, Webp };

}  // namespace vexelon
