#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace vexelon {

class Dizor;
class PdfDocument;
class SettingsStore;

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

  // Advances the store's counter and writes the store at once; the counter only grows. Names
  // for which `taken` says yes are skipped, each skip advancing it again. When the store cannot
  // be written its counter is left as it was.
  static Result<int64_t> advanceCounter(
      SettingsStore& store, const std::function<bool(const std::string& baseName)>& taken = {});

  static std::string baseName(int64_t counter);

  // The whole export, in this order: page, mail text, counter, archive. A counter that cannot
  // be saved fails the export, since the next one would reuse its name; a failure after that
  // leaves the counter advanced.
  static Result<Archive> run(const Dizor& dizor, int width, int height, double scaleToOriginal,
                             const ExportStyle& style, SettingsStore& store,
                             const std::function<bool(const std::string& baseName)>& taken = {});
};

}  // namespace vexelon
