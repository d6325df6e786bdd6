/*
 * Exports the triangles as a ZIP archive with a text beside it or as an SVG, and prints the stored
 * export counter. For the archive, the destination is first sorted into file or folder, then
 * PDFExport::run is given the counter and a callback that puts the finished archive on disk. The
 * callback leaves its path and any error in local variables, from which the text's name and the
 * final message are made.
 */
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/Commands.h"
#include "platform/base/File.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/StoredCounter.h"
#include "renderers/PDFExport.h"
#include "renderers/SVGRenderer.h"

namespace vexelon::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view STORE_NAME = "Vexelon";

// Compares in lower case, so Photo.ZIP counts as an archive too. The cast to unsigned char is
// needed because std::tolower is undefined for negative values other than EOF.
bool endsWithZip(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".zip";
}

// A view and not a copy, so the text must outlive the span.
std::span<const uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Status writePdfExport(const Dizor& dizor, int width, int height, double scaleToOriginal,
                      const std::string& renderStyleName, const RenderStyleState& state,
                      const std::string& destination) {
  const bool toFile = endsWithZip(destination);
  const fs::path folder = toFile ? fs::path(destination).parent_path() : fs::path(destination);
  if (!toFile) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder itself is tested instead of ec, so one that already existed passes.
    if (!fs::is_directory(folder)) return makeError(destination + ": cannot make the folder");
  }
  auto store = SettingsStore::open(STORE_NAME);
  if (!store) return makeError("the settings store: " + store.error().message);

  // In a folder, earlier exports keep their names: a number already used there is skipped, and
  // the archive only ever takes a free name, whatever else writes there at the same time.
  fs::path zipPath;
  // Kept outside the callback so that a failed write is reported as it stands, without the
  // destination put in front a second time.
  std::optional<Error> placeError;
  const auto place = [&](const PDFExport::Archive& a) -> Result<bool> {
    const fs::path to = toFile ? fs::path(destination) : folder / (a.baseName + ".zip");
    Result<bool> landed = true;
    if (toFile) {
      if (Status s = writeFileAtomically(to.string(), a.zip); !s) landed = s.error();
    } else {
      std::error_code ec;
      // A name counts as used when its text exists, even without an archive: the text is written
      // later by replacing, which would lose the earlier one.
      landed = fs::exists(folder / (a.baseName + ".txt"), ec) ? Result<bool>(false)
                                                              : writeNewFile(to.string(), a.zip);
    }
    if (!landed) placeError = landed.error();
    if (landed && *landed) zipPath = to;
    return landed;
  };
  const ExportStyle style{renderStyleName, state.renderMixMod, state.renderOutlineMod};
  const StoredCounter counter(*store, PDFExport::COUNTER_KEY, PDFExport::COUNTER_NAME);
  auto archive = PDFExport::run(dizor, width, height, scaleToOriginal, style, counter, place);
  if (!archive) {
    if (placeError) return *placeError;  // it names its file
    std::string message = destination + ": " + archive.error().message;
    // A path here means the archive had landed before run failed, so the user is told that the
    // file exists.
    if (!zipPath.empty()) message += " (the archive " + zipPath.string() + " was written)";
    return makeError(message);
  }

  // The text takes the archive's name: out/a.zip gives out/a.txt.
  fs::path textPath = zipPath;
  textPath.replace_extension(".txt");
  // The archive is whole by now and worth keeping even when its text cannot follow.
  if (Status s = writeFileAtomically(textPath.string(), bytesOf(archive->mailBody)); !s) {
    // A text left from an export this archive replaced would describe the wrong pictures.
    std::error_code ec;
    if (toFile && fs::is_regular_file(textPath, ec)) fs::remove(textPath, ec);
    return makeError(s.error().message + " (the archive " + zipPath.string() + " was written)");
  }
  return Ok{};
}

Status writeSvgExport(const Dizor& dizor, int width, int height, double scaleToOriginal,
                      const std::string& path) {
  auto svg = SVGRenderer::render(dizor.triangles(), width, height, scaleToOriginal, dizor);
  if (!svg) return makeError(path + ": " + svg.error().message);
  return writeFileAtomically(path, bytesOf(*svg));
}

int runExportCounter() {
  auto store = SettingsStore::open(STORE_NAME);
  if (!store) return fail("the settings store", store.error().message);
  std::cout << store->getInt(PDFExport::COUNTER_KEY, 0) << '\n';
  return 0;
}

}  // namespace vexelon::cli
