#include "platform/sdl/TexturePlacement.h"

#include <cmath>
#include <numbers>

namespace vexelon {
namespace {

// Columns this close to perpendicular (as a cosine) are: the matrices of turned objects carry
// rounding of about 1e-16.
constexpr double SLANT_TOLERANCE = 1e-9;
// Angles this close to a quarter turn are one, so that a renderer can take its exact path.
constexpr double ANGLE_SNAP_DEGREES = 1e-7;

double snappedAngle(double degrees) {
  const double quarter = std::round(degrees / 90) * 90;
  double a = std::abs(degrees - quarter) < ANGLE_SNAP_DEGREES ? quarter : degrees;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  return a == 0 ? 0 : a;  // no −0
}

}  // namespace

TexturePlacement TexturePlacement::of(const Matrix& m, int pictureWidth, int pictureHeight) {
  TexturePlacement p;
  const double sx = std::hypot(m.a, m.b);
  const double sy = std::hypot(m.c, m.d);
  const double det = m.a * m.d - m.b * m.c;
  if (!(sx > 0) || !(sy > 0) || det == 0 || !std::isfinite(det) || !std::isfinite(m.tx) ||
      !std::isfinite(m.ty)) {
    return p;
  }
  p.visible = true;
  if (std::abs(m.a * m.c + m.b * m.d) > SLANT_TOLERANCE * sx * sy) {
    p.slanted = true;
    return p;
  }
  p.width = sx * pictureWidth;
  p.height = sy * pictureHeight;
  // m = R(θ)·diag(sx, ±sy) + t, θ the direction of the first column.
  double theta = std::atan2(m.b, m.a);
  p.x = m.tx;
  p.y = m.ty;
  if (det < 0) {
    // Mirrored: a vertical flip inside the rectangle, or — turned half round — a horizontal
    // one; whichever needs the smaller turn. The flip happens inside the rectangle, so its
    // corner moves by the flipped side, turned.
    if (std::cos(theta) >= 0) {
      p.flipVertical = true;
      p.x -= -std::sin(theta) * p.height;
      p.y -= std::cos(theta) * p.height;
    } else {
      theta += std::numbers::pi;
      p.flipHorizontal = true;
      p.x -= std::cos(theta) * p.width;
      p.y -= std::sin(theta) * p.width;
    }
  }
  p.angle = snappedAngle(theta * 180 / std::numbers::pi);
  return p;
}

}  // namespace vexelon
