// The on-screen render in the chosen style, and the render-style panel's feedback.
#include <string>

#include "engine/Dizor.h"
#include "platform/display/Bitmap.h"
#include "platform/display/MovieClip.h"
#include "platform/display/TextField.h"
#include "renderers/RenderStyleCatalogue.h"
#include "shell/Vexelon.h"
#include "ui/ActivityIndicator.h"
#include "ui/ToolTipModule.h"

namespace vexelon {

namespace {
constexpr double LABEL_SECONDS = 0.5;
}  // namespace

void Vexelon::render() {
  // 1–8 and 10: the style's settings, the label and the icons' frames.
  RenderStyleState state{_renderStyle,        renderMixMod,         renderOutlineMod,
                         _renderStylePressed, _renderMixModPressed, _renderOutlineModPressed};
  const RenderStyleOutcome out = RenderStyleCatalogue::apply(state, *_dizor, _finalRenderDirty);
  _renderStyle = state.renderStyle;
  _renderStylePressed = state.renderStylePressed;
  _previewQuality = out.previewQuality;
  renderStyleName = out.renderStyleName;
  _iconOutline->gotoAndStop(out.outlineIconFrame);
  _iconDot->gotoAndStop(out.dotIconFrame);
  if (out.mixIconFrame) _mixIcon->gotoAndStop(*out.mixIconFrame);

  // A preview that cannot be drawn keeps its background; the next change draws it again.
  (void)_dizor->render(_dizor->bitmapData, _dizor->originalScreenSizeBmd, _previewQuality, 1);
  _canvas->invalidate();

  // 11.
  if (!out.label.empty()) _toolTipModule->show(out.label, out.bannerFrame, LABEL_SECONDS);
  // 12.
  _tfRenderMode->setText(std::to_string(_renderStyle + 1));
  // 13.
  activityIndicator->hide();
  activityIndicator0->hide();
}

}  // namespace vexelon
