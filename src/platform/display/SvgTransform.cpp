/*
 * Turns the text of a transform attribute into one matrix. parseSvgTransform reads function after
 * function through Reader, which moves a cursor over names, parentheses and numbers, and folds
 * each function's matrix into the running total. An unknown name, a wrong number of arguments or a
 * malformed number makes the whole result empty, so a partial transform is not returned.
 */
#include "platform/display/SvgTransform.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/display/MatrixOps.h"

namespace vexelon {
namespace {

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

class Reader {
 public:
  explicit Reader(std::string_view s) : _s(s) {}

  void skip() {
    while (_i < _s.size() && isSeparator(_s[_i])) ++_i;
  }
  bool done() {
    skip();
    return _i >= _s.size();
  }
  std::string_view word() {
    skip();
    const size_t start = _i;
    while (_i < _s.size() &&
           ((_s[_i] >= 'a' && _s[_i] <= 'z') || (_s[_i] >= 'A' && _s[_i] <= 'Z'))) {
      ++_i;
    }
    return _s.substr(start, _i - start);
  }
  bool expect(char c) {
    while (_i < _s.size() && isSeparator(_s[_i]) && _s[_i] != ',') ++_i;
    if (_i < _s.size() && _s[_i] == c) {
      ++_i;
      return true;
    }
    return false;
  }
  // The numbers up to the closing parenthesis.
  bool arguments(std::vector<double>& out) {
    out.clear();
    for (;;) {
      skip();
      if (_i >= _s.size()) return false;
      if (_s[_i] == ')') {
        ++_i;
        return true;
      }
      size_t at = _i;
      // std::from_chars does not accept a leading plus sign, so it is stepped over. Numbers need
      // no separator where the next sign ends them: "10-5" reads as 10 and -5.
      if (_s[at] == '+') ++at;
      double v = 0;
      const auto [end, ec] = std::from_chars(_s.data() + at, _s.data() + _s.size(), v);
      // from_chars also reads "inf" and "nan", which are refused here to keep the matrix finite.
      if (ec != std::errc() || !std::isfinite(v)) return false;
      _i = static_cast<size_t>(end - _s.data());
      out.push_back(v);
      if (out.size() > 6) return false;
    }
  }

 private:
  std::string_view _s;
  size_t _i = 0;
};

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

}  // namespace

std::optional<Matrix> parseSvgTransform(std::string_view text) {
  Reader r(text);
  Matrix total;
  std::vector<double> v;
  while (!r.done()) {
    const std::string_view name = r.word();
    if (name.empty() || !r.expect('(') || !r.arguments(v)) return std::nullopt;
    const size_t n = v.size();
    Matrix t;
    if (name == "matrix" && n == 6) {
      t = Matrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
      t = translation(v[0], n == 2 ? v[1] : 0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
      t.a = v[0];
      t.d = n == 2 ? v[1] : v[0];
    } else if (name == "rotate" && (n == 1 || n == 3)) {
      const double cs = std::cos(radians(v[0])), sn = std::sin(radians(v[0]));
      t = Matrix{cs, sn, -sn, cs, 0, 0};
      // Moves the centre to the origin, turns, and moves it back. With rotate(90 10 10) the point
      // (20, 10) goes to (10, 0), then (0, 10), then (10, 20).
      if (n == 3) t = concat(concat(translation(-v[1], -v[2]), t), translation(v[1], v[2]));
    } else if (name == "skewX" && n == 1) {
      t.c = std::tan(radians(v[0]));
    } else if (name == "skewY" && n == 1) {
      t.b = std::tan(radians(v[0]));
    } else {
      return std::nullopt;
    }
    // "A B" applies B first, then A.
    total = concat(t, total);
  }
  return total;
}

}  // namespace vexelon
