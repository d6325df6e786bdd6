#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Result.h"

namespace vexelon {

class Dizor;
class PdfDocument;

// What the e-mail composer is handed.
struct MailDraft {
  std::string subject;
  std::string recipient;
  std::string body;
  bool html = false;
  std::vector<uint8_t> attachment;
  std::string attachmentMimeType;
  std::string attachmentFileName;
};

// The style the picture was made in, as the mail names it.
struct ExportStyle {
  std::string_view renderStyleName;
  int renderMixMod = 0;
  int renderOutlineMod = 0;
};

// The current triangles as a one-page vector PDF in a ZIP archive, with the mail that carries
// it. The share panel and the command line both export through here.
class PDFExport {
 public:
  static constexpr std::string_view COUNTER_KEY = "export_id";
  // How the counter is named in errors.
  static constexpr std::string_view COUNTER_NAME = "the export counter";
  static constexpr std::string_view BASE_NAME_PREFIX = "Vexelon_EXPORT_";
  static constexpr std::string_view MAIL_SUBJECT = "Vexelon PDF Vector Export";
  static constexpr std::string_view MIME_TYPE = "application/zip";
  // Fewer sites than this and the mail warns that there is little to export.
  static constexpr uint32_t FEW_SITES = 9;

  struct Archive {
    int64_t counter = 0;
    std::string baseName;
    std::vector<uint8_t> zip;  // one entry, baseName + ".pdf"
    std::string mailBody;

    MailDraft mail() const;
  };

  // The page for a final render of width x height photo pixels, drawn from the engine's
  // triangles and render settings.
  static Result<PdfDocument> drawPage(const Dizor& dizor, int width, int height,
                                      double scaleToOriginal);

  static std::string mailBody(const Dizor& dizor, const ExportStyle& style);

  // Where an archive goes: true when it landed under its name, false when that name is taken
  // (nothing is written and the next number is tried), an error when it cannot land at all.
  using Place = std::function<Result<bool>(const Archive& archive)>;

  // Where the counter is kept, which the caller owns: runs the step on the stored value and keeps
  // the value it gives, so that no other process can take the same number meanwhile (a
  // StoredCounter under COUNTER_KEY); a failing step leaves the stored value as it was.
  using CounterStep = std::function<Result<int64_t>(int64_t stored)>;
  using Counter = std::function<Result<int64_t>(const CounterStep& step)>;

  // The number after `stored`, skipping the names for which `taken` says yes; the counter only
  // grows.
  static Result<int64_t> nextFreeCounter(
      int64_t stored, const std::function<bool(const std::string& baseName)>& taken = {});

  // Advances the kept counter through nextFreeCounter.
  static Result<int64_t> advanceCounter(
      const Counter& counter, const std::function<bool(const std::string& baseName)>& taken = {});

  static std::string baseName(int64_t counter);

  // The whole export: page and mail text first, then, as one step of `counter`, the numbers
  // after the stored one tried until an archive made under that number lands through `place`;
  // the number is kept once the archive has landed, so a failure before that leaves the counter
  // as it was. Without `place` the archive lands in the returned value. A counter that cannot be
  // kept fails the export (an archive placed stays where it is).
  static Result<Archive> run(const Dizor& dizor, int width, int height, double scaleToOriginal,
                             const ExportStyle& style, const Counter& counter,
                             const Place& place = {});
};

}  // namespace vexelon
