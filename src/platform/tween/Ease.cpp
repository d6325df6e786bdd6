#include "platform/tween/Ease.h"

#include <cmath>

namespace vexelon {

namespace {

double quintic(double t) {
  return t * t * t * t * t;
}

}  // namespace

double easeValue(Ease ease, double progress) {
  const double t = progress > 0 ? (progress < 1 ? progress : 1.0) : 0.0;
  // The in-out curves run the in curve over the first half and the out curve over the second,
  // each squeezed into half the time and half the distance.
  const double u = 2 * t;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::QuadIn:
      return t * t;
    case Ease::QuadOut:
      return -t * (t - 2);
    case Ease::QuadInOut:
      if (u < 1) return u * u / 2;
      return -((u - 1) * (u - 3) - 1) / 2;
    case Ease::CircIn:
      return 1 - std::sqrt(1 - t * t);
    case Ease::CircOut:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::CircInOut:
      if (u < 1) return (1 - std::sqrt(1 - u * u)) / 2;
      return (std::sqrt(1 - (u - 2) * (u - 2)) + 1) / 2;
    case Ease::QuintIn:
      return quintic(t);
    case Ease::QuintOut:
      return quintic(t - 1) + 1;
    case Ease::QuintInOut:
      if (u < 1) return quintic(u) / 2;
      return (quintic(u - 2) + 2) / 2;
  }
  return t;
}

}  // namespace vexelon
