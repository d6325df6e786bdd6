/*
 * Finds the split in one walk over the levels, with running sums for the dark class, which
 * includes level i, and the rest derived from the totals.
 */
#include "generators/OtsuThreshold.h"

namespace vexelon {

uint32_t OtsuThreshold::apply(const BitmapData& src) {
  const double n = static_cast<double>(src.width()) * src.height();
  return fromHistogram(src.histogram()[0], n);
}

uint32_t OtsuThreshold::fromHistogram(const std::array<double, 256>& h, double pixelCount) {
  double total = 0;
  for (int i = 0; i < 256; ++i) total += i * h[i];

  double sumB = 0;
  double wB = 0;
  double best = 0;
  uint32_t threshold = 0;
  for (int i = 0; i < 256; ++i) {
    wB += h[i];
    // Nothing at or below this level yet; the mean would divide by zero.
    if (wB == 0) continue;
    const double wF = pixelCount - wB;
    // The bright class is empty from here on, so a single-level picture returns 0.
    if (wF == 0) break;
    sumB += i * h[i];
    const double mB = sumB / wB;
    const double mF = (total - sumB) / wF;
    // In double: wB · wF exceeds 32 bits for large pictures.
    const double between = wB * wF * (mB - mF) * (mB - mF);
    if (between > best) {
      best = between;
      threshold = static_cast<uint32_t>(i);
    }
  }
  return threshold;
}

}  // namespace vexelon
