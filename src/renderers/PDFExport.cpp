/*
 * Makes a vector export: a one-page PDF of the triangles, zipped under a numbered name, together
 * with the text of a mail to send it with. The page is drawn and saved once, then numbers are
 * tried upwards from the stored counter until the archive finds a free place. That search runs
 * inside the caller's counter callback, which supplies the stored number and receives the one
 * used. A second route finds a free number by asking about names alone, without building anything.
 */
#include "renderers/PDFExport.h"

#include <algorithm>
#include <limits>

#include "engine/Dizor.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/zip/ZipArchive.h"
#include "renderers/PDFRenderer.h"
#include "renderers/VectorRedraw.h"

namespace vexelon {

namespace {

// Bounds how long a folder full of earlier exports can keep the counter moving.
constexpr int MAX_SKIPPED_NAMES = 10000;
constexpr int MIN_PAGE_POINTS = 3;

}  // namespace

MailDraft PDFExport::Archive::mail() const {
  MailDraft m;
  m.subject = MAIL_SUBJECT;
  m.body = mailBody;
  m.attachment = zip;
  m.attachmentMimeType = MIME_TYPE;
  m.attachmentFileName = baseName + ".zip";
  return m;
}

// Each photo pixel becomes one point of the page, so a 10 × 2 picture gets a page of 10 × 3.
Result<PdfDocument> PDFExport::drawPage(const Dizor& dizor, int width, int height,
                                        double scaleToOriginal) {
  // A page cannot be smaller than 3 points a side; a tinier picture sits in its top-left corner.
  auto made =
      PdfDocument::create(std::max(width, MIN_PAGE_POINTS), std::max(height, MIN_PAGE_POINTS));
  if (!made) return made.error();
  PdfDocument pdf = std::move(made).value();
  pdf.setDisplayMode(PdfZoom::Real, PdfLayout::SinglePage, PdfPageMode::UseNone);
  // The scale takes the triangles to the photo's size and from there to millimetres, while the
  // page itself was sized in points.
  PDFRenderer::render(pdf, dizor.triangles(), width, height,
                      scaleToOriginal * VectorRedraw::MILLIMETRES_PER_PIXEL, dizor);
  return pdf;
}

std::string PDFExport::mailBody(const Dizor& dizor, const ExportStyle& style) {
  std::string body = "Your vectors are ready!";
  body += "\n\nStyle used:\n";
  body += style.renderStyleName;
  if (style.renderMixMod != 0 || style.renderOutlineMod != 0) body += " ( modified )";
  // This warning depends on the chosen style, unlike the general note further down, which goes
  // into every mail.
  if (dizor.renderLineStyle == Dizor::RENDER_LINE_STYLE_MULTICOLOR_GRADIENT ||
      dizor.renderFillType == Dizor::RENDER_FILL_TRI_GRADIENT) {
    body += "\n\nWarning: gradients are not supported and will be replaced by plain colors!";
  }
  if (dizor.numSites() < FEW_SITES) {
    body += "\n\nWarning: there aren't many vectors to export!";
  }
  body +=
      "\n\nNote : Gradients are not supported and will be replaced by plain colors. Also, the "
      "background original image is not included ( only the vectors are exported ), so the "
      "output will look different from its corresponding rendering style.";
  body += "\n\nHappy vector tweaking!";
  body += "\n\n-- Vexelon";
  return body;
}

namespace {

// The number after `stored`; a value below zero can only come from a damaged file, and the
// counter restarts like a new one.
Result<int64_t> nextCounter(int64_t stored) {
  const int64_t counter = std::max<int64_t>(0, stored);
  // Checked before adding, since overflow of a signed number is undefined. A stored 0 or -5 both
  // give 1.
  if (counter == std::numeric_limits<int64_t>::max()) {
    return makeError("the export counter has no numbers left");
  }
  return counter + 1;
}

}  // namespace

// Without a `taken` check the first number after the stored one is accepted.
Result<int64_t> PDFExport::nextFreeCounter(
    int64_t stored, const std::function<bool(const std::string& baseName)>& taken) {
  int64_t counter = stored;
  for (int skipped = 0;; ++skipped) {
    auto next = nextCounter(counter);
    if (!next) return next.error();
    counter = *next;
    if (!taken || !taken(baseName(counter))) return counter;
    // Compared only after a name proved taken, so 10001 names are tried: from a stored 5, the
    // numbers 6 to 10006.
    if (skipped == MAX_SKIPPED_NAMES) {
      return makeError("every export name up to " + baseName(counter) + " is taken");
    }
  }
}

Result<int64_t> PDFExport::advanceCounter(
    const Counter& counter, const std::function<bool(const std::string& baseName)>& taken) {
  return counter([&](int64_t stored) { return nextFreeCounter(stored, taken); });
}

std::string PDFExport::baseName(int64_t counter) {
  return std::string(BASE_NAME_PREFIX) + std::to_string(counter);
}

// Page and PDF bytes are made before the counter is called, so a failure there uses up no number.
Result<PDFExport::Archive> PDFExport::run(const Dizor& dizor, int width, int height,
                                          double scaleToOriginal, const ExportStyle& style,
                                          const Counter& counter, const Place& place) {
  auto page = drawPage(dizor, width, height, scaleToOriginal);
  if (!page) return makeError("the PDF page could not be made: " + page.error().message);
  Archive archive;
  archive.mailBody = mailBody(dizor, style);
  auto pdfBytes = page->save();
  if (!pdfBytes) return makeError("the PDF could not be written: " + pdfBytes.error().message);

  // The archive is captured by reference and refilled on each try, so when the loop ends it holds
  // the same number that is returned to the counter.
  const Result<int64_t> kept = counter([&](int64_t stored) -> Result<int64_t> {
    int64_t number = stored;
    for (int skipped = 0;; ++skipped) {
      auto next = nextCounter(number);
      if (!next) return next.error();
      number = *next;
      archive.counter = number;
      archive.baseName = baseName(number);
      // The zip is rebuilt for every number because the PDF's name inside it carries the number;
      // the PDF bytes are reused.
      auto zip = makeZip(archive.baseName + ".pdf", *pdfBytes);
      if (!zip) return makeError("the archive could not be made: " + zip.error().message);
      archive.zip = std::move(zip).value();
      if (!place) break;
      // Placed before the counter is saved: should the save fail, the archive's name is taken
      // and the next export, finding it so, moves past it.
      Result<bool> landed = place(archive);
      // Placing has three outcomes: an error ends the export, true means the archive landed, and
      // false means the name is taken and the next number is tried.
      if (!landed) return landed.error();
      if (*landed) break;
      if (skipped == MAX_SKIPPED_NAMES) {
        return makeError("every export name up to " + archive.baseName + " is taken");
      }
    }
    return number;
  });
  if (!kept) return kept.error();
  return archive;
}

}  // namespace vexelon
