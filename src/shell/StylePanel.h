#pragma once

#include <string>

#include "renderers/PDFExport.h"
#include "renderers/RenderStyleCatalogue.h"

namespace vexelon {

class Dizor;
class MovieClip;
class TextField;

// The render-style panel: the chosen style and modifiers, and the controls that change and show
// them. The shell guards the presses and runs the change a few frames later; the panel keeps
// what was pressed until the next render reads it.
class StylePanel {
 public:
  // Named children of the panel's artwork.
  struct Controls {
    TextField* number = nullptr;
    MovieClip* plus = nullptr;
    MovieClip* minus = nullptr;
    MovieClip* mix = nullptr;
    MovieClip* mixIcon = nullptr;
    MovieClip* outline = nullptr;
    MovieClip* outlineIcon = nullptr;
    MovieClip* dotIcon = nullptr;
  };

  void bind(const Controls& controls) { _controls = controls; }
  const Controls& controls() const { return _controls; }

  // A press of plus (+1) or minus (−1): the index moves now, its button hides until the change.
  void stepStyle(int step);
  // The press of the mix or outline button was accepted: it hides until the change.
  void hideMix();
  void hideOutline();

  // The delayed changes: each says which press the next render follows, then the render shows
  // the button again.
  void pressStyle();
  void pressMix();
  void pressOutline();
  void showStyleButtons();
  void showMix();
  void showOutline();

  // A new photo starts from the first style; the modifiers and flags stay as they were.
  void resetStyle() { _state.renderStyle = 0; }

  // Writes the style into the engine's render settings and shows the icons; the caller renders,
  // then calls showNumber.
  RenderStyleOutcome apply(Dizor& dizor, int& finalRenderDirty);
  void showNumber();

  // Back to a choice made before (undo, redo), whose settings the engine holds again: the panel
  // shows them without applying the style once more.
  void restore(const RenderStyleState& state, const std::string& name, const Dizor& dizor);

  const RenderStyleState& state() const { return _state; }
  const std::string& renderStyleName() const { return _renderStyleName; }
  ExportStyle exportStyle() const;

 private:
  RenderStyleState _state;
  std::string _renderStyleName{RenderStyleCatalogue::FIRST_STYLE_NAME};
  Controls _controls;
};

}  // namespace vexelon
