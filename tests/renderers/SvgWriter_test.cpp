/*
 * Checks SvgWriter through its whole output: a case runs a few drawing calls on a new writer, and
 * finish() returns either the complete document or an error. Path calls gather a shape, a paint
 * call turns it into one element, and the style calls set colours and lines for it. The first test
 * compares the text character by character; the second shows that a bad call does not fail on the
 * spot but is remembered until finish().
 */
#include "renderers/SvgWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace vexelon {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The size must match the 60 by 40 writer made in the loop. The miter limit of 10 stands on the
// root, so an element names a limit only when its own differs, as the 3 does below.
const std::string HEAD =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"60\" height=\"40\" "
    "viewBox=\"0 0 60 40\" stroke-miterlimit=\"10\">\n";

using Ops = std::function<void(SvgWriter&)>;

TEST(SvgWriter, EachPaintIsOneElementInThePaintsOwnStyle) {
  const struct Case {
    const char* what;
    Ops ops;
    std::string body;
  } cases[] = {
      {"an empty document", [](SvgWriter&) {}, ""},
      {"a lone polygon, numbers short",
       [](SvgWriter& w) {
         w.fillColor(0xFF0A0B0C);
         // Numbers get at most four decimals and no exponent: 1/3 becomes 0.3333 and 250000 stays
         // in full. The -1e-7 has to come out as 0, not -0. The top byte of the fill colour above
         // is dropped.
         const double xy[] = {1.0 / 3, 1e-7, -1e-7, 250000, -7.25, 2.0 / 3};
         w.polygon(xy);
         w.fill();
       },
       "<polygon points=\"0.3333,0 0,250000 -7.25,0.6667\" fill=\"#0a0b0c\"/>\n"},
      {"a lone rectangle with a zero-width line",
       [](SvgWriter& w) {
         // Thickness 0 is written as width 1 with a non-scaling stroke, so the line stays thin
         // however far the picture is enlarged.
         w.lineStyle({0xFF8000, 0, 10});
         w.rect(0, 0, 4, 3);
         w.stroke();
       },
       "<rect x=\"0\" y=\"0\" width=\"4\" height=\"3\" fill=\"none\" stroke=\"#ff8000\" "
       "stroke-width=\"1\" vector-effect=\"non-scaling-stroke\"/>\n"},
      {"a flat rectangle, which only a path draws",
       [](SvgWriter& w) {
         // SVG does not draw a rect whose width or height is 0, so its outline would be lost; a
         // path keeps it.
         w.rect(0, 2, 4, 0);
         w.stroke();
       },
       "<path d=\"M0 2H4V2H0Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n"},
      {"a lone circle in the initial black",
       [](SvgWriter& w) {
         w.circle(5, 6, 2);
         w.fillAndStroke();
       },
       "<circle cx=\"5\" cy=\"6\" r=\"2\" fill=\"#000000\" stroke=\"#000000\" "
       "stroke-width=\"1\"/>\n"},
      {"two circles in one path, each from its left side",
       [](SvgWriter& w) {
         // A second shape before the paint rules out a circle element, so both become closed
         // subpaths of one path.
         w.circle(5, 6, 2);
         w.circle(10, 1, 1);
         w.fill();
       },
       "<path d=\"M3 6A2 2 0 0 1 7 6A2 2 0 0 1 3 6ZM9 1A1 1 0 0 1 11 1A1 1 0 0 1 9 1Z\" "
       "fill=\"#000000\"/>\n"},
      {"lines and curves, with a miter limit of their own",
       [](SvgWriter& w) {
         w.lineStyle({0x123456, 1.0 / 3, 3});
         w.moveTo(0, 0);
         w.lineTo(10, 0);
         w.curveTo(10, 5, 10, 5, 0, 5);
         w.stroke();
       },
       "<path d=\"M0 0L10 0C10 5 10 5 0 5\" fill=\"none\" stroke=\"#123456\" "
       "stroke-width=\"0.3333\" stroke-miterlimit=\"3\"/>\n"},
      {"a style set inside a path waits for the next one",
       [](SvgWriter& w) {
         // The style is fixed when the path begins. The second colour arrives after moveTo, so it
         // first shows on the circle, the next path.
         w.fillColor(0x111111);
         w.moveTo(0, 0);
         w.fillColor(0x222222);
         w.lineTo(1, 1);
         w.fill();
         w.circle(1, 1, 1);
         w.fill();
       },
       "<path d=\"M0 0L1 1\" fill=\"#111111\"/>\n"
       "<circle cx=\"1\" cy=\"1\" r=\"1\" fill=\"#222222\"/>\n"},
      {"paints without a path, and a path never painted",
       [](SvgWriter& w) {
         // With no path a paint writes nothing, and finish() drops the path that was left
         // unpainted.
         w.fill();
         w.stroke();
         w.moveTo(0, 0);
         w.lineTo(1, 1);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SvgWriter w(60, 40);
    c.ops(w);
    const auto text = w.finish();
    ASSERT_TRUE(text.ok()) << text.error().message;
    EXPECT_EQ(text.value(), HEAD + c.body + "</svg>\n");
  }
}

TEST(SvgWriter, FirstBadCallIsKeptAndReportedByFinish) {
  const struct Case {
    int width, height;
    Ops ops;
    std::string message;  // a part of it
  } cases[] = {
      {0, 40, [](SvgWriter&) {}, "pixel"},
      {60, -1, [](SvgWriter&) {}, "pixel"},
      {60, 40, [](SvgWriter& w) { w.lineTo(1, 1); }, "starting point"},
      {60, 40,
       [](SvgWriter& w) {
         w.moveTo(0, 0);
         // The stroke uses up the path, so the curve has no starting point. The NaN that follows
         // is a second error with another message, and it must not replace the first.
         w.stroke();
         w.curveTo(1, 1, 2, 2, 3, 3);
         w.moveTo(NaN, 0);
       },
       "starting point"},
      {60, 40, [](SvgWriter& w) { w.moveTo(NaN, 0); }, "usable number"},
      {60, 40, [](SvgWriter& w) { w.rect(0, 0, INFINITY, 1); }, "usable number"},
      {60, 40, [](SvgWriter& w) { w.circle(0, 0, -1); }, "radius"},
      {60, 40,
       [](SvgWriter& w) {
         const double xy[] = {0, 0, 1};
         w.polygon(xy);
       },
       "pairs"},
      {60, 40,
       [](SvgWriter& w) {
         w.lineStyle({0, -1, 10});
       },
       "thickness"},
      {60, 40,
       [](SvgWriter& w) {
         w.lineStyle({0, 1, 0.5});
       },
       "miter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SvgWriter w(c.width, c.height);
    c.ops(w);
    // Good calls after the bad one must not clear the error.
    w.circle(1, 1, 1);
    w.fill();
    const auto text = w.finish();
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().message.find(c.message), std::string::npos) << text.error().message;
  }
}

}  // namespace
}  // namespace vexelon
