#pragma once

#include <string_view>

namespace vexelon {

// The file name extensions of the photos the gallery offers: what cameras and phones write.
inline constexpr std::string_view IMAGE_EXTENSIONS[] = {"jpg",  "jpeg", "png",
                                                        "heic", "heif", "webp"};

// The extension of the app's own projects, which the gallery offers beside the photos.
inline constexpr std::string_view PROJECT_EXTENSION = "vexelon";
// The photos' and the project's, for the choosers' filters.
inline constexpr std::string_view OPENED_EXTENSIONS[] = {"jpg",  "jpeg", "png",    "heic",
                                                         "heif", "webp", "vexelon"};

// Whether the name ends in one of the photos' extensions, in any case ("IMG_1.JPG" is one).
bool isImageFileName(std::string_view name);
// The same for a photo or a project.
bool isOpenedFileName(std::string_view name);

}  // namespace vexelon
