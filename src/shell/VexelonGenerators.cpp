// The generator panel's buttons: which entry a press selects, and the deferred run behind the
// activity indicator.
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/Console.h"
#include "ui/Razarava.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {

constexpr uint32_t INDICATOR_BACKGROUND = 0x000000;
constexpr double LABEL_SECONDS = 0.5;
static_assert(Vexelon::GENERATOR_TYPE_DENSITY == GeneratorCatalogue::DENSITY_TYPE);

}  // namespace

// One handler serves each button set up here, and the event's target tells them apart. The
// listener captures this, so the shell must outlive it.
void Vexelon::setupGeneratorButton(MovieClip& target) {
  reportsOwnPresses(target);
  target.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onClickGenerator(e); });
  Razarava::uploadToGPU(&target);
}

void Vexelon::onClickGenerator(Event& e) {
  if (canClick(e) == 0) return;
  clearMouseRecord();
  // A target that matches no entry is logged and leaves the selection and the delayed slot as they
  // were.
  const GeneratorKind* kind = GeneratorPanel::buttonFor(*bGeneratorPanel, e.target());
  if (kind == nullptr) {
    const DisplayObject* target = e.target();
    Console::log(std::string("ERROR !!! unknown generator selected !!! targetMC:") +
                 (target != nullptr ? target->name() : std::string("null")));
    return;
  }
  _generatorPanel.select(*kind);
  e.target()->setVisible(false);
  // The indicator and the hidden button reach the screen before the run holds the thread.
  _toolTipModule->hide();
  activityIndicator0->show(INDICATOR_BACKGROUND, kind->iconColor);
  // The count goes 4, 3, 2, 1, 0 in oef, so the run starts on the fourth frame step from here.
  delayFunc([this] { onDelayGenerator(); });
}

void Vexelon::onDelayGenerator() {
  // oef has already moved this callback out of the slot, so clearing it does not destroy the
  // running function.
  clearDelayedFunc();
  const GeneratorPanel::Announcement said = _generatorPanel.run(*_dizor);
  triangulizeAndRender();
  // Recorded after the render, which sets the random state the step's snapshot stores; undo needs
  // it to redraw the same picture.
  recordStep();
  _toolTipModule->show(said.label, said.bannerFrame, LABEL_SECONDS);
  displayGeneratorSettings();
  // The pressed button is not remembered, so all the panel's buttons are shown again.
  for (const GeneratorKind& k : GeneratorCatalogue::kinds()) {
    if (!k.button.empty()) part(*bGeneratorPanel, k.button).setVisible(true);
  }
  activityIndicator0->hide();
}

void Vexelon::displayGeneratorSettings() {
  for (const auto& [button, text] : _generatorPanel.fieldTexts()) {
    textPart(part(*bGeneratorPanel, button), "tf").setText(text);
  }
}

void Vexelon::resetGeneratorSettings() {
  _generatorPanel.reset();
  // The texts are read from the panel, so the reset must come first.
  displayGeneratorSettings();
}

}  // namespace vexelon
