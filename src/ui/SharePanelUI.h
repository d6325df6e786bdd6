#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/EventListeners.h"
#include "platform/display/StageListeners.h"
#include "platform/raster/BitmapData.h"

namespace vexelon {

class InstagramShare;
class MouseBlock;
class MovieClip;
class PhotoGallery;
class ShareSheet;
class Social;
class Stage;

// The share panel over a white half-transparent backdrop: close, PDF export, gallery save, the
// social services and "Save as…" with the size of the pictures it saves. Which services work is
// decided once, at construction; the others are dimmed and ignore taps. Every press and release
// on a button stops there, and none does anything while the owner says it is busy.
class SharePanelUI : public DisplayObjectContainer {
 public:
  static constexpr const char* CLOSE = "close";
  static constexpr const char* SOCIAL_CAPTION = "\n\n#vexelon \u25B2";
  static constexpr const char* SHARE_SUBJECT = "Vexelon";
  static constexpr const char* SHARE_MESSAGE = "Vexelon";
  static constexpr double DIMMED_ALPHA = 0.5;
  static constexpr std::array<std::string_view, 8> BUTTONS = {
      "b_close",         "b_export_pdf",      "b_save_gallery",    "b_share_facebook",
      "b_share_twitter", "b_share_sinaweibo", "b_share_instagram", "b_share_more"};

  // asset: the SharePanel artwork. cameraRoll may be null; it and shareSheet must outlive the
  // panel.
  SharePanelUI(std::shared_ptr<MovieClip> asset, PhotoGallery* cameraRoll, ShareSheet& shareSheet);
  ~SharePanelUI() override;

  // The picture every action works on; nothing but closing works while it is unset.
  const BitmapData* bitmapData = nullptr;
  // The save and PDF releases, done by the application.
  std::function<void(const BitmapData& bitmapData, PhotoGallery& cameraRoll)> saveToGallery;
  std::function<void(const BitmapData& bitmapData)> exportPDF;
  // While it says yes (a save chooser open, say), every button ignores taps.
  std::function<bool()> busy;

  // The last posting button saves the picture through `saveAs` instead of the system's share
  // sheet (which a desktop lacks), and the size control beside the title cycles through
  // `cycleSize`; both come to life.
  void offerSaveAs(std::function<void(const BitmapData& bitmapData)> saveAs,
                   std::function<void()> cycleSize);
  // The size control's frame for a picture `divisor` (1, 2 or 4) times smaller than the photo.
  void showSaveSize(int divisor);

  // What the close button does: tells the owner (CLOSE) and leaves the display.
  void close();
  void unlockSave();
  // The gallery answered a save (completed, failed or cancelled): the save button locks.
  void onSaveToGalleryFinished();

  MovieClip& asset() const { return *_asset; }
  MovieClip& button(std::string_view name) const;
  MouseBlock& backdrop() const { return *_bgBlock; }

 private:
  void handle(MovieClip& b, void (SharePanelUI::*onUp)(), bool needsPicture);
  void onExportPDFMouseDown(Event& e);
  void onExportPDFMouseUp(Event& e);
  void onClose();
  void onSave();
  void onFacebook();
  void onTwitter();
  void onWeibo();
  void onInstagram();
  void onMore();
  void onSaveSize(Event& e);
  bool isBusy() const { return busy && busy(); }
  void onInterceptBackgroundTouch(Event& e);
  void onAddedToStage();
  void onRemovedFromStage();
  void onResize();

  std::shared_ptr<MovieClip> _asset;
  std::shared_ptr<MouseBlock> _bgBlock;
  PhotoGallery* _cameraRoll = nullptr;
  ShareSheet* _shareSheet = nullptr;
  std::function<void(const BitmapData& bitmapData)> _saveAs;
  std::function<void()> _cycleSize;
  bool _moreHandled = false;
  std::unique_ptr<Social> _socialFacebook;
  std::unique_ptr<Social> _socialTwitter;
  std::unique_ptr<Social> _socialWeibo;
  std::unique_ptr<InstagramShare> _instagramShare;
  StageListeners _onStage;
};

}  // namespace vexelon
