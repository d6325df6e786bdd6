// libFuzzer target: any bytes must give settings or an error without crashing or hanging, and
// what parses must come back the same through the writer. Run with -dict=fuzz/SettingsFile.dict.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/store/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const vexelon::Result<vexelon::SettingsValues> parsed =
      vexelon::parseSettingsFile(std::span<const uint8_t>(data, size));
  if (!parsed.ok()) return 0;
  // Whatever was read can be written back: parsed strings are UTF-8 already, so the writer
  // replaces nothing, and its compact form is never longer than the input.
  const vexelon::Result<std::string> text = vexelon::serializeSettings(parsed.value());
  if (!text.ok()) __builtin_trap();
  const vexelon::Result<vexelon::SettingsValues> again = vexelon::parseSettingsFile(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text->data()), text->size()));
  if (!again.ok() || again.value() != parsed.value()) __builtin_trap();
  return 0;
}
