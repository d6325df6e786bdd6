// The on-screen render in the chosen style, and the render-style panel's feedback.
#include <string>

#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "renderers/FinalRender.h"
#include "renderers/RenderStyleCatalogue.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
constexpr double LABEL_SECONDS = 0.5;
}  // namespace

void Vexelon::render() {
  const RenderStyleOutcome out = _stylePanel.apply(*_dizor, _shareFlow.finalRenderDirtyFlag());
  // Stored before renderPreview(), which takes no arguments and so can only find the quality in
  // the shell's state.
  _previewQuality = out.previewQuality;

  renderPreview();

  // An empty label means there is nothing to announce, and no tooltip is shown.
  if (!out.label.empty()) _toolTipModule->show(out.label, out.bannerFrame, LABEL_SECONDS);
  _stylePanel.showNumber();
  // Both busy signs go off here, so code that shows one before calling render() need not hide it.
  activityIndicator->hide();
  activityIndicator0->hide();
}

}  // namespace vexelon
