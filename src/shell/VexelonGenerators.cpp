// The generator panel: which button runs which generator, the settings each press steps, and
// the deferred run behind the activity indicator.
#include <charconv>
#include <cmath>
#include <string>

#include "engine/Dizor.h"
#include "platform/base/Random.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {

// The panel's buttons by generator code, with the colour of the indicator's icon while the
// generator runs.
struct GeneratorButton {
  const char* name;
  uint32_t iconColor;
};
constexpr GeneratorButton GENERATOR_BUTTONS[] = {
    {"bm_canny_edges", 0xFFE93A},
    {"bm_canny_squares", 0xF7D6B6},
    {"bm_isolines", 0xFF6665},
    {"bm_fractaldiv", 0xF7D6B6},
    {"bm_thresholdscan", 0x999999},
    {"bm_composition_circles", 0xFFFFFF},
    {"bm_composition_random", 0xFFFFFF},
    {"bm_composition_lines", 0xFFFFFF},
    {"b_density", 0xFFFFFF},
};

constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr double LABEL_SECONDS = 0.5;
constexpr int TOOLTIP_PLAIN = 1;
constexpr int TOOLTIP_SETTING = 2;
constexpr int TOOLTIP_DENSITY = 7;

constexpr int SQUARIFICATION_MIN = 3;
constexpr int SQUARIFICATION_MAX = 6;
constexpr int POSTERIZE_MIN = 2;
constexpr int POSTERIZE_MAX = 6;
constexpr double SLICE_MIN = 1;
constexpr double SLICE_MAX = 16;  // the slice is handed over as a share of 16
constexpr double DENSITY_STEP = 0.1;
constexpr double DENSITY_MIN = 0.1;

constexpr int CIRCLES_MIN = 16;
constexpr int SLICES_MIN = 64;
constexpr int RANDOM_POINTS_MIN = 64;
constexpr int RANDOM_POINTS_SPREAD = 1024;
constexpr int LINES_DIV_X = 24;
constexpr int LINES_DIV_Y = 72;

// The shortest text that reads back as the value: "8", "0.5".
std::string plainNumber(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// The density as a whole percentage, halves rounded up.
std::string densityPercent(double density) {
  return std::to_string(static_cast<int>(std::floor(density * 100 + 0.5)));
}

}  // namespace

void Vexelon::setupGeneratorButton(MovieClip& target) {
  reportsOwnPresses(target);
  target.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickGenerator(e); });
  Razarava::uploadToGPU(&target);
}

void Vexelon::onClickGenerator(Event& e) {
  // 1–2.
  if (canClick(e) == 0) return;
  clearMouseRecord();
  // 3–4.
  int code = -1;
  for (int i = 0; i <= GENERATOR_TYPE_DENSITY; ++i) {
    MovieClip* button = bGeneratorPanel->getChild<MovieClip>(GENERATOR_BUTTONS[i].name);
    if (button != nullptr && e.target() == button) code = i;
  }
  if (code < 0) {
    const DisplayObject* target = e.target();
    Console::log(std::string("ERROR !!! unknown generator selected !!! targetMC:") +
                 (target != nullptr ? target->name() : std::string("null")));
    return;
  }
  _generatorType = code;
  e.target()->setVisible(false);
  // 5–6. The indicator and the hidden button reach the screen before the run holds the thread.
  _toolTipModule->hide();
  activityIndicator0->show(INDICATOR_BACKGROUND, GENERATOR_BUTTONS[code].iconColor);
  delayFunc([this] { onDelayGenerator(); });
}

void Vexelon::onDelayGenerator() {
  // 1.
  clearDelayedFunc();
  std::string label;
  int style = TOOLTIP_PLAIN;
  Dizor& d = *_dizor;
  // 2. Every generator but the density starts from the border sites alone.
  if (_generatorType != GENERATOR_TYPE_DENSITY) {
    d.clearSites();
    d.addBounds();
    _density = 1;
  }
  // 3. A setting steps before its run, so the panel shows the value last used.
  switch (_generatorType) {
    case GENERATOR_TYPE_CANNY_EDGES:
      d.generatorCannyEdges();
      label = "SHAPE DETECTION";
      break;
    case GENERATOR_TYPE_CANNY_EDGES_SQUARED:
      if (++_generatorSquarification > SQUARIFICATION_MAX) {
        _generatorSquarification = SQUARIFICATION_MIN;
      }
      d.generatorCannyEdgesSquared(_generatorSquarification);
      label = "SQUARES\n" + std::to_string(_generatorSquarification);
      style = TOOLTIP_SETTING;
      break;
    case GENERATOR_TYPE_ISOLINES:
      if (++_generatorPosterize > POSTERIZE_MAX) _generatorPosterize = POSTERIZE_MIN;
      d.generatorIsolines(_generatorPosterize);
      label = "POSTERIZE\n" + std::to_string(_generatorPosterize);
      style = TOOLTIP_SETTING;
      break;
    case GENERATOR_TYPE_FRACTAL_DIV:
      d.generatorFractalDiv();
      label = "SPACE FRACTAL DIVISION";
      break;
    case GENERATOR_TYPE_THRESHOLD_SCAN:
      _generatorThresholdScanSlice += 1;
      if (_generatorThresholdScanSlice > SLICE_MAX) _generatorThresholdScanSlice = SLICE_MIN;
      d.generatorThresholdScan(_generatorThresholdScanSlice / SLICE_MAX);
      label = "LUMINOSITY SLICE\n" + plainNumber(_generatorThresholdScanSlice);
      style = TOOLTIP_SETTING;
      break;
    case GENERATOR_TYPE_COMPOSITION_CIRCLES: {
      const double r1 = Random::next();
      const double r2 = Random::next();
      d.generatorCompositionCircles(static_cast<int>(CIRCLES_MIN + CIRCLES_MIN * r1),
                                    static_cast<int>(SLICES_MIN + SLICES_MIN * r2));
      label = "CIRCULAR RANDOM\nCOMPOSITION";
      style = TOOLTIP_SETTING;
      break;
    }
    case GENERATOR_TYPE_COMPOSITION_RANDOM:
      d.generatorCompositionRandom(
          static_cast<uint32_t>(RANDOM_POINTS_MIN + RANDOM_POINTS_SPREAD * Random::next()));
      label = "COMPLETELY RANDOM\nCOMPOSITION";
      style = TOOLTIP_SETTING;
      break;
    case GENERATOR_TYPE_COMPOSITION_LINES:
      if (Random::next() > 0.5) {
        d.generatorCompositionLinesV(LINES_DIV_X, LINES_DIV_Y, 0, 0);
        label = "VERTICAL LINE\nCOMPOSITION";
      } else {
        d.generatorCompositionLinesH(LINES_DIV_X, LINES_DIV_Y, 0, 0);
        label = "HORIZONTAL LINE\nCOMPOSITION";
      }
      style = TOOLTIP_SETTING;
      break;
    case GENERATOR_TYPE_DENSITY:
      // Repeated subtraction in double precision: the ninth step leaves 0.10000000000000014,
      // which is not below 0.1, so the tenth returns to the whole set.
      _density -= DENSITY_STEP;
      if (_density < DENSITY_MIN) _density = 1;
      d.capSitesSaveOriginal(_density);
      label = densityPercent(_density) + "%";
      style = TOOLTIP_DENSITY;
      break;
    default:
      break;
  }
  // 4. Density presses thin a saved set and are never capped.
  if (_generatorType != GENERATOR_TYPE_DENSITY) d.capSites(MAX_SITES);
  // 5–9.
  triangulizeAndRender();
  _toolTipModule->show(label, style, LABEL_SECONDS);
  displayGeneratorSettings();
  for (const GeneratorButton& b : GENERATOR_BUTTONS)
    part(*bGeneratorPanel, b.name).setVisible(true);
  activityIndicator0->hide();
}

void Vexelon::displayGeneratorSettings() {
  const auto show = [this](const char* button, const std::string& text) {
    textPart(part(*bGeneratorPanel, button), "tf").setText(text);
  };
  show("bm_canny_squares", std::to_string(_generatorSquarification));
  show("bm_isolines", std::to_string(_generatorPosterize));
  show("bm_thresholdscan", plainNumber(_generatorThresholdScanSlice));
  show("b_density", densityPercent(_density));
}

void Vexelon::resetGeneratorSettings() {
  _density = 1;
  _generatorSquarification = 3;
  _generatorPosterize = 2;
  _generatorThresholdScanSlice = 8;
  displayGeneratorSettings();
}

}  // namespace vexelon
