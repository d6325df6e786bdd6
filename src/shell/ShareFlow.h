#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "renderers/PDFExport.h"

namespace vexelon {

class DisplayObjectContainer;
class Dizor;
class MovieClip;
class PhotoGallery;
class Services;
class SettingsStore;
class SharePanelUI;
class ToolTipModule;
class TweenEngine;
struct MailHandOff;

// The share flow: the full-size picture and whether it is out of date, the share panel and its
// opening, the "saved" sign, the PDF export and the notices of where files went. The shell
// guards the share button, moves its own controls and wires the services' events here.
class ShareFlow {
 public:
  // What the flow reads and drives of the shell's own: the saved sign's frame count and the
  // full-screen size. They must outlive the flow.
  struct ShellState {
    int& savedConfirmTimeOut;
    const double& screenWidth;
    const double& screenHeight;
  };
  // Frames the "saved" sign blinks for: 2 s.
  static constexpr int GALLERY_CONFIRM_FRAMES = 128;
  // Where PDF exports are written for the mail; the documents folder's "Vexelon" when unset.
  static constexpr const char* SETTING_EXPORT_FOLDER = "export_folder";

  ShareFlow(Services& services, SettingsStore& cookie, TweenEngine& tweens, ShellState shell);

  // The "saved" sign, made with the shell's other artwork.
  void setOkSign(std::shared_ptr<MovieClip> okSign) { _okSign = std::move(okSign); }
  // Takes the panel and the module its notices go through, which must outlive the flow.
  void init(std::shared_ptr<SharePanelUI> panel, ToolTipModule& toolTips);
  // These two exist once init has run.
  SharePanelUI& panel() const { return *_sharePanelUI; }
  MovieClip& okSign() const { return *_okSign; }

  // From the press on the share button until the panel is closed again.
  bool sharing() const { return _sharePanelOpen != 0 || _shareOpening; }
  bool panelOpen() const { return _sharePanelOpen != 0; }
  void beginOpening() { _shareOpening = true; }
  // Renders the full-size picture if need be and hands it to the panel, which is then open.
  // When the picture cannot be made the panel stays closed and the error says why.
  Status open(Dizor& dizor, const BitmapData& original0, double scaleToOriginal);
  // Puts the panel over everything on `shell` and fades it in; introComplete ends the fade.
  void fadeIn(DisplayObjectContainer& shell, std::function<void()> introComplete);
  void introComplete();
  // The panel's full-size picture is released with it, and made again at the next opening.
  void closed();

  // The picture on the screen has changed since the last full-size render.
  void markDirty() { _finalRenderDirty = 1; }
  int finalRenderDirty() const { return _finalRenderDirty; }
  // For the style render, which marks the picture out of date through it.
  int& finalRenderDirtyFlag() { return _finalRenderDirty; }
  // Renders the full-size picture into dst when the last one is out of date or was released;
  // only a picture out of date frees the save button. A failed render leaves dst empty and the
  // picture out of date.
  Status finalRender(BitmapData& dst, Dizor& dizor, const BitmapData& original0,
                     double scaleToOriginal);
  // The full-size render target, the size of the photo taken in.
  BitmapData& dst0() { return _dst0; }
  void setDst0(BitmapData dst) { _dst0 = std::move(dst); }

  // The gallery took the picture: the sign goes up on `shell` and starts its count.
  void showSaved(DisplayObjectContainer& shell);
  // One frame of the sign's blink.
  void stepSaved(DisplayObjectContainer& shell);
  // The panel hears the gallery's answer and the user where the picture went.
  void saveFinished(PhotoGallery& gallery);
  // A failed save leaves the save button ready to try again.
  void saveFailed();

  // Writes the archive and hands it to the mail program, or says where it is. Gives the
  // gallery's error code for an archive that could not be written.
  std::optional<int> exportPDF(const BitmapData& bitmapData, Dizor& dizor, double scaleToOriginal,
                               const ExportStyle& style);
  void mailHandOffFinished(const MailHandOff& handOff);
  // A short notice of where a file went, placed over no control.
  void showNotice(const std::string& text);
  // The folder as the user knows it, short enough for a tooltip's line.
  static std::string shortFolderName(std::string folder);

 private:
  // The export's one call into the writer: placed by `place`, counted in the store.
  Result<PDFExport::Archive> writeArchive(Dizor& dizor, const BitmapData& bitmapData,
                                          double scaleToOriginal, const ExportStyle& style,
                                          const PDFExport::Place& place);

  Services& _services;
  SettingsStore& _cookie;
  TweenEngine& _tweens;
  ShellState _shell;
  ToolTipModule* _toolTips = nullptr;
  std::shared_ptr<SharePanelUI> _sharePanelUI;
  std::shared_ptr<MovieClip> _okSign;
  BitmapData _dst0;
  int _finalRenderDirty = 0;
  int _sharePanelOpen = 0;
  // The share button was pressed and the panel is on its way.
  bool _shareOpening = false;
};

}  // namespace vexelon
