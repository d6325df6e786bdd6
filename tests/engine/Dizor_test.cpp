/*
 * Runs several Dizor engines side by side and checks that none of them changes what another
 * produces. Each engine is fed a picture, given sites by a generator and triangulated; only then
 * are its triangles, edges, rendered picture or PDF page read. Results are copied out and compared
 * with those of an engine that ran before the other one did its work. The last test covers the one
 * thing the engines do share, the static triangle list.
 */
#include "engine/Dizor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pdf/PdfDocument.h"
#include "renderers/PDFExport.h"
#include "support/EngineFixture.h"
#include "support/GrayPicture.h"

namespace vexelon {
namespace {

using testing::eatAtScaleOne;

constexpr int W = 96;
constexpr int H = 72;

// Every corner and colour of a triangle list, in emission order.
std::vector<uint32_t> signature(const std::vector<Triangle*>& triangles) {
  std::vector<uint32_t> s;
  for (const Triangle* t : triangles) {
    for (const Site* p : {t->sa, t->sb, t->sc}) {
      s.push_back(static_cast<uint32_t>(p->x));
      s.push_back(static_cast<uint32_t>(p->y));
    }
    s.push_back(t->colorMid);
  }
  return s;
}

// Holds copies, not pointers into the engine, so an outcome can still be compared after its engine
// is gone.
struct Outcome {
  std::vector<uint32_t> triangles;
  std::vector<uint32_t> edges;
  std::vector<uint32_t> picture;
};

// Needs an engine that is already triangulated. Fill and line style are set here so that both
// sides of a comparison are rendered alike.
Outcome outcomeOf(Dizor& d) {
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  d.renderLineStyle = Dizor::RENDER_LINE_STYLE_MULTICOLOR;
  EXPECT_TRUE(d.render(d.bitmapData, d.originalScreenSizeBmd, RenderQuality::High, 1));
  return {signature(d.triangles()), d.edgeBuf(), d.bitmapData.getVector()};
}

void expectSame(const Outcome& got, const Outcome& alone) {
  EXPECT_EQ(got.triangles, alone.triangles);
  EXPECT_EQ(got.edges, alone.edges);
  EXPECT_EQ(got.picture, alone.picture);
}

TEST(DizorEngines, TwoEnginesInOneProcessGiveWhatEachGivesAlone) {
  const BitmapData photoA = testing::noisePicture(W, H, 3);
  const BitmapData photoB = testing::noisePicture(W, H, 11);
  const auto runA = [&](Dizor& d) { d.generatorCannyEdges(); };
  const auto runB = [&](Dizor& d) { d.generatorIsolines(4); };

  Outcome aloneA, aloneB;
  {
    Dizor d;
    eatAtScaleOne(d, photoA);
    runA(d);
    d.triangulize();
    aloneA = outcomeOf(d);
  }
  {
    Dizor d;
    eatAtScaleOne(d, photoB);
    runB(d);
    d.triangulize();
    aloneB = outcomeOf(d);
  }
  // A triangle takes seven words, three x, y pairs and a colour, so this asks for more than 20
  // triangles.
  ASSERT_GT(aloneA.triangles.size(), 7U * 20);
  ASSERT_NE(aloneA.triangles, aloneB.triangles);

  // Interleaved, so that anything the two share would carry one's work into the other's.
  Dizor a;
  Dizor b;
  eatAtScaleOne(a, photoA);
  eatAtScaleOne(b, photoB);
  runA(a);
  runB(b);
  a.triangulize();
  b.triangulize();
  expectSame(outcomeOf(a), aloneA);
  expectSame(outcomeOf(b), aloneB);
}

std::vector<uint8_t> pdfOf(Dizor& d) {
  d.renderFillType = Dizor::RENDER_FILL_TRI_NORMAL;
  auto page = PDFExport::drawPage(d, W, H, 1);
  EXPECT_TRUE(page.ok());
  // EXPECT_TRUE does not leave the function, so a failed page has to return before it is
  // dereferenced.
  if (!page) return {};
  auto bytes = page->save();
  EXPECT_TRUE(bytes.ok());
  return bytes ? *bytes : std::vector<uint8_t>{};
}

TEST(DizorEngines, TheVectorPageShowsTheEngineItIsGiven) {
  Dizor a;
  eatAtScaleOne(a, testing::noisePicture(W, H, 3));
  a.generatorCannyEdges();
  a.triangulize();
  const std::vector<uint8_t> alone = pdfOf(a);
  ASSERT_FALSE(alone.empty());

  Dizor b;
  eatAtScaleOne(b, testing::noisePicture(W, H, 11));
  b.generatorFractalDiv();
  b.triangulize();
  ASSERT_NE(pdfOf(b), alone);
  // b triangulated last, so a page drawn from the latest triangulation instead of from the
  // argument would differ here.
  EXPECT_EQ(pdfOf(a), alone);
}

TEST(DizorEngines, TheStaticListAnswersForTheEngineThatTriangulatedLast) {
  const BitmapData photo = testing::noisePicture(W, H, 5);
  // Optional, so that this engine can be destroyed while b lives on.
  std::optional<Dizor> a(std::in_place);
  Dizor b;
  eatAtScaleOne(*a, photo);
  eatAtScaleOne(b, photo);
  a->generatorCannyEdges();
  b.generatorFractalDiv();
  a->triangulize();
  b.triangulize();
  ASSERT_FALSE(b.triangles().empty());
  EXPECT_EQ(&Dizor::getTriangles(), &b.triangles());
  a->triangulize();
  EXPECT_EQ(&Dizor::getTriangles(), &a->triangles());
  // Destroying the engine that triangulated last must leave the static list empty, neither
  // dangling nor falling back to b.
  a.reset();
  EXPECT_TRUE(Dizor::getTriangles().empty());
  EXPECT_FALSE(b.triangles().empty());
}

}  // namespace
}  // namespace vexelon
