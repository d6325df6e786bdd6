#pragma once

#include <string>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon::cli {

struct RenderOptions;

// One thing a command is to write: a file, or a folder it makes if need be.
struct OutputPlace {
  std::string path;
  std::string option;  // as the user gave it, for the message
  bool folder = false;
};

// Refuses, before anything is written, any output that could not land: two outputs at one place,
// a file whose folder is missing or is not a folder, a file that is a folder, a folder that is a
// file or that sits under one. Errors name the path the user gave.
Status checkOutputPlaces(const std::vector<OutputPlace>& outputs);

// What `render` writes for one photo: -o, --svg and --pdf (a folder unless it ends in .zip).
std::vector<OutputPlace> renderOutputPlaces(const RenderOptions& options);

}  // namespace vexelon::cli
