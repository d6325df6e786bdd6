#include "renderers/FinalRender.h"

#include <cmath>
#include <string>

#include "engine/Dizor.h"

namespace vexelon {

namespace {

Status checkArguments(const BitmapData& original0, double scaleToOriginal) {
  if (original0.empty()) return makeError("there is no full-size photo to render over");
  if (!(scaleToOriginal > 0) || !std::isfinite(scaleToOriginal)) {
    return makeError("cannot render at a scale of " + std::to_string(scaleToOriginal) +
                     " to the photo's size");
  }
  return Ok{};
}

}  // namespace

Result<BitmapData> finalRender(Dizor& dizor, const BitmapData& original0, double scaleToOriginal) {
  if (Status s = checkArguments(original0, scaleToOriginal); !s) return s.error();
  Result<BitmapData> dst = BitmapData::create(original0.width(), original0.height(), false);
  if (!dst) return dst.error();
  if (Status s = dizor.render(*dst, original0, RenderQuality::High, scaleToOriginal); !s) {
    return s.error();
  }
  return dst;
}

Status finalRenderInto(Dizor& dizor, const BitmapData& original0, double scaleToOriginal,
                       BitmapData& dst0) {
  if (Status s = checkArguments(original0, scaleToOriginal); !s) return s;
  if (Status s = dst0.recycle(original0.width(), original0.height(), false); !s) return s;
  return dizor.render(dst0, original0, RenderQuality::High, scaleToOriginal);
}

}  // namespace vexelon
