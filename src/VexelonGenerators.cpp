// The generator panel's buttons and settings. The generator runs are still to come.
#include <charconv>
#include <cmath>
#include <string>

#include "Vexelon.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "ui/Razarava.h"

namespace vexelon {

namespace {

// The shortest text that reads back as the value: "8", "0.5".
std::string plainNumber(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

}  // namespace

void Vexelon::setupGeneratorButton(MovieClip& target) {
  reportsOwnPresses(target);
  target.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickGenerator(e); });
  Razarava::uploadToGPU(&target);
}

void Vexelon::onClickGenerator(Event& e) {
  if (canClick(e) == 0) return;
  // The run itself comes with generator selection.
}

void Vexelon::displayGeneratorSettings() {
  const auto show = [this](const char* button, const std::string& text) {
    textPart(part(*bGeneratorPanel, button), "tf").setText(text);
  };
  show("bm_canny_squares", std::to_string(_generatorSquarification));
  show("bm_isolines", std::to_string(_generatorPosterize));
  show("bm_thresholdscan", plainNumber(_generatorThresholdScanSlice));
  show("b_density", std::to_string(static_cast<int>(std::floor(_density * 100 + 0.5))));
}

void Vexelon::resetGeneratorSettings() {
  _density = 1;
  _generatorSquarification = 3;
  _generatorPosterize = 2;
  _generatorThresholdScanSlice = 8;
  displayGeneratorSettings();
}

}  // namespace vexelon
