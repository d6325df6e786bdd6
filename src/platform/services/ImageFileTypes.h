#pragma once

#include <string_view>

namespace vexelon {

// The file name extensions of the photos the gallery offers: what cameras and phones write.
inline constexpr std::string_view IMAGE_EXTENSIONS[] = {"jpg",  "jpeg", "png",
                                                        "heic", "heif", "webp"};

// Whether the name ends in one of them, in any case ("IMG_1.JPG" is one).
bool isImageFileName(std::string_view name);

}  // namespace vexelon
