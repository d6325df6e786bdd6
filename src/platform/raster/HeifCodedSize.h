#pragma once

#include <cstdint>
#include <span>

#include "platform/base/Result.h"

namespace vexelon::heif {

// Reads the sizes the coded data of a HEIF file makes, without decoding: each HEVC picture's
// from its sequence parameter sets (in its configuration box and in its data), each grid's
// from its own description. The codec allocates those sizes, whatever the header (`ispe`)
// declares, so a picture is refused when one of them exceeds BitmapData::MAX_PIXELS or is
// larger than what its item declares. A parameter set that cannot be read is an error too, and
// so is a picture to be shown whose coded data is empty.
Status checkCodedSizes(std::span<const uint8_t> bytes);

}  // namespace vexelon::heif
