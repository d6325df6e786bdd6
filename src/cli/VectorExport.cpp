#include <filesystem>
#include <iostream>

#include "cli/Commands.h"
#include "platform/File.h"
#include "platform/store/SettingsStore.h"
#include "renderers/PDFExport.h"
#include "renderers/SVGRenderer.h"

namespace vexelon::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view STORE_NAME = "Vexelon";

bool endsWithZip(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".zip";
}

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
    if (!fs::is_directory(folder)) return makeError(destination + ": cannot make the folder");
  }
  auto store = SettingsStore::open(STORE_NAME);
  if (!store) return makeError("the settings store: " + store.error().message);

  // In a folder, earlier exports keep their names: a number already used there is skipped.
  auto taken = [&](const std::string& base) {
    std::error_code ec;
    return fs::exists(folder / (base + ".zip"), ec) || fs::exists(folder / (base + ".txt"), ec);
  };
  const ExportStyle style{renderStyleName, state.renderMixMod, state.renderOutlineMod};
  auto archive = PDFExport::run(dizor, width, height, scaleToOriginal, style, *store,
                                toFile ? std::function<bool(const std::string&)>{} : taken);
  if (!archive) return makeError(destination + ": " + archive.error().message);

  const fs::path zipPath = toFile ? fs::path(destination) : folder / (archive->baseName + ".zip");
  fs::path textPath = zipPath;
  textPath.replace_extension(".txt");
  if (Status s = writeFileAtomically(zipPath.string(), archive->zip); !s) return s;
  // The archive is whole by now and worth keeping even when its text cannot follow.
  if (Status s = writeFileAtomically(textPath.string(), bytesOf(archive->mailBody)); !s) {
    // A text left from an export this archive replaced would describe the wrong pictures.
    std::error_code ec;
    if (fs::is_regular_file(textPath, ec)) fs::remove(textPath, ec);
    return makeError(s.error().message + " (the archive " + zipPath.string() + " was written)");
  }
  return Ok{};
}

Status writeSvgExport(const Dizor& dizor, int width, int height, double scaleToOriginal,
                      const std::string& path) {
  auto svg = SVGRenderer::render(Dizor::getTriangles(), width, height, scaleToOriginal, dizor);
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
