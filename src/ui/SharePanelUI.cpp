/*
 * Wires the buttons of the share artwork to the gallery, social services, share sheet and the
 * owner's callbacks, and keeps the artwork centred on the stage. The constructor decides which
 * buttons get listeners; most go through handle(), which filters each tap by the busy state and
 * the picture before calling the action. The actions therefore use bitmapData without checking it
 * again. Frame 1 is a button at rest and frame 2 a pressed one, and for the save button frame 2
 * also marks the lock. Resize events are followed only while the panel is on a stage.
 */
#include "ui/SharePanelUI.h"

#include <cassert>
#include <utility>

#include "platform/display/MovieClip.h"
#include "platform/display/Stage.h"
#include "platform/services/PhotoGallery.h"
#include "platform/services/ShareSheet.h"
#include "ui/Align.h"
#include "ui/Console.h"
#include "ui/MouseBlock.h"
#include "ui/Razarava.h"
#include "viral/InstagramShare.h"
#include "viral/Social.h"

namespace vexelon {
namespace {

constexpr double PORTRAIT_FIT = 0.75;
constexpr double LANDSCAPE_FIT = 0.9;

// An empty stand-in keeps the panel working when its artwork lacks a button.
MovieClip& childOrStandIn(MovieClip& asset, std::string_view name) {
  if (auto* b = asset.getChild<MovieClip>(name)) return *b;
  Console::log("SharePanelUI :: missing " + std::string(name));
  // Two frames, so that the pressed state has a frame to go to.
  auto standIn = std::make_shared<MovieClip>(2);
  standIn->setName(std::string(name));
  asset.addChild(standIn);
  return *standIn;
}

}  // namespace

SharePanelUI::SharePanelUI(std::shared_ptr<MovieClip> asset, PhotoGallery* cameraRoll,
                           ShareSheet& shareSheet)
    : _asset(std::move(asset)), _shareSheet(&shareSheet) {
  assert(_asset != nullptr);
  setName("SharePanelUI");
  for (const std::string_view name : BUTTONS) {
    MovieClip& b = childOrStandIn(*_asset, name);
    b.setMouseEnabled(true);
    b.setMouseChildren(false);
  }

  _bgBlock = std::make_shared<MouseBlock>(0xFFFFFF, 0.5);
  _bgBlock->addEventListener(MouseBlock::TOUCH_INTERCEPTED,
                             [this](Event& e) { onInterceptBackgroundTouch(e); });
  // Added before the artwork so that it lies behind the buttons.
  addChild(_bgBlock);
  addChild(_asset);

  handle(button("b_close"), &SharePanelUI::onClose, false);

  MovieClip& save = button("b_save_gallery");
  // _cameraRoll stays null when the gallery cannot take pictures, and the button then gets no
  // listeners.
  if (cameraRoll != nullptr && cameraRoll->supportsAddBitmap()) {
    _cameraRoll = cameraRoll;
    handle(save, &SharePanelUI::onSave, true);
  } else {
    save.setAlpha(DIMMED_ALPHA);
  }

  // The wrapper is created exactly when the listeners are attached, so the on… methods can use it
  // without a null check.
  const auto social = [this](std::unique_ptr<Social>& wrapper, std::string_view name,
                             const char* type, void (SharePanelUI::*onUp)()) {
    MovieClip& b = button(name);
    if (Social::isInstalled()) {
      wrapper = std::make_unique<Social>(type);
      handle(b, onUp, true);
    } else {
      b.setAlpha(DIMMED_ALPHA);
    }
  };
  social(_socialFacebook, "b_share_facebook", "Facebook", &SharePanelUI::onFacebook);
  social(_socialTwitter, "b_share_twitter", "Twitter", &SharePanelUI::onTwitter);
  social(_socialWeibo, "b_share_sinaweibo", "SinaWeibo", &SharePanelUI::onWeibo);

  _instagramShare = std::make_unique<InstagramShare>();
  if (InstagramShare::isInstalled()) {
    handle(button("b_share_instagram"), &SharePanelUI::onInstagram, true);
  } else {
    button("b_share_instagram").setAlpha(DIMMED_ALPHA);
    _instagramShare.reset();
  }

  // The size control is not in BUTTONS, so the loops that put buttons back to frame 1 leave its
  // chosen size showing.
  MovieClip& size = childOrStandIn(*_asset, "b_save_size");
  size.setMouseEnabled(true);
  size.setMouseChildren(false);
  size.gotoAndStop(1);
  size.setAlpha(DIMMED_ALPHA);
  size.addEventListener(Event::MOUSE_DOWN, [](Event& e) { e.stopPropagation(); });
  size.addEventListener(Event::MOUSE_UP, [this](Event& e) { onSaveSize(e); });

  if (shareSheet.isSupported()) {
    handle(button("b_share_more"), &SharePanelUI::onMore, true);
    // Remembered so that offerSaveAs() does not attach a second pair of listeners, which would run
    // onMore() twice for one tap.
    _moreHandled = true;
  } else {
    Console::log("SharePanelUI :: the system share sheet is not supported");
    button("b_share_more").setAlpha(DIMMED_ALPHA);
  }

  MovieClip& pdf = button("b_export_pdf");
  pdf.addEventListener(Event::MOUSE_DOWN, [this](Event& e) { onExportPDFMouseDown(e); });
  pdf.addEventListener(Event::MOUSE_UP, [this](Event& e) { onExportPDFMouseUp(e); });

  for (const std::string_view name : BUTTONS) button(name).gotoAndStop(1);

  addEventListener(Event::ADDED_TO_STAGE, [this](Event& e) {
    // Reacts to the panel's own arrival only, not to an event whose target is something inside it.
    if (e.target() == this) onAddedToStage();
  });
  addEventListener(Event::REMOVED_FROM_STAGE, [this](Event& e) {
    if (e.target() == this) onRemovedFromStage();
  });
}

SharePanelUI::~SharePanelUI() {
  if (_onStage.stage() != nullptr && stage() == _onStage.stage()) _onStage.release();
}

// The name must belong to a child of the artwork. The constructor makes sure of that for each name
// in BUTTONS.
MovieClip& SharePanelUI::button(std::string_view name) const {
  auto* b = _asset->getChild<MovieClip>(name);
  assert(b != nullptr);
  return *b;
}

// Attaches the press and release listeners of one button. The press only shows frame 2; the action
// runs on release. Both look up the busy state and bitmapData at the time of the tap, so the owner
// may change them after construction.
void SharePanelUI::handle(MovieClip& b, void (SharePanelUI::*onUp)(), bool needsPicture) {
  MovieClip* target = &b;
  // A press on save without a picture must not show frame 2, since that would look like the lock.
  const bool pressNeedsPicture = onUp == &SharePanelUI::onSave;
  b.addEventListener(Event::MOUSE_DOWN, [this, target, pressNeedsPicture](Event& e) {
    e.stopPropagation();
    if (isBusy()) return;
    if (pressNeedsPicture && bitmapData == nullptr) return;
    target->gotoAndStop(2);
  });
  b.addEventListener(Event::MOUSE_UP, [this, target, onUp, needsPicture](Event& e) {
    e.stopPropagation();
    if (isBusy()) return;
    if (needsPicture && bitmapData == nullptr) return;
    // The save button keeps its pressed frame: it is the lock.
    if (onUp != &SharePanelUI::onSave) target->gotoAndStop(1);
    (this->*onUp)();
  });
}

void SharePanelUI::unlockSave() {
  button("b_save_gallery").gotoAndStop(1);
}

void SharePanelUI::onSaveToGalleryFinished() {
  button("b_save_gallery").gotoAndStop(2);
}

// May be called again: the callbacks are replaced, while the listeners are attached once at most.
// With an empty saveAs, onMore() falls back to the share sheet.
void SharePanelUI::offerSaveAs(std::function<void(const BitmapData& bitmapData)> saveAs,
                               std::function<void()> cycleSize) {
  _saveAs = std::move(saveAs);
  _cycleSize = std::move(cycleSize);
  if (!_moreHandled) {
    handle(button("b_share_more"), &SharePanelUI::onMore, true);
    _moreHandled = true;
  }
  button("b_share_more").setAlpha(1);
  MovieClip& size = childOrStandIn(*_asset, "b_save_size");
  size.setAlpha(1);
}

void SharePanelUI::showSaveSize(int divisor) {
  // Divisor 1 shows frame 1, 2 shows frame 2, and 4 or more shows frame 3; a 3 would show frame 1.
  childOrStandIn(*_asset, "b_save_size").gotoAndStop(divisor >= 4 ? 3 : divisor == 2 ? 2 : 1);
}

void SharePanelUI::onSaveSize(Event& e) {
  e.stopPropagation();
  if (isBusy() || !_cycleSize) return;
  _cycleSize();
}

void SharePanelUI::onExportPDFMouseDown(Event& e) {
  e.stopPropagation();
  if (isBusy()) return;
  if (bitmapData != nullptr) button("b_export_pdf").gotoAndStop(2);
}

void SharePanelUI::onExportPDFMouseUp(Event& e) {
  e.stopPropagation();
  if (isBusy() || bitmapData == nullptr) return;
  // Unlike in handle(), the button goes back to frame 1 only after the action, so it stays pressed
  // while exportPDF runs.
  if (exportPDF) exportPDF(*bitmapData);
  button("b_export_pdf").gotoAndStop(1);
}

void SharePanelUI::close() {
  // A button held down when the panel goes must not come back pressed.
  for (const std::string_view name : BUTTONS) {
    // The save button is left out so that its lock outlasts closing the panel.
    if (name != "b_save_gallery") button(name).gotoAndStop(1);
  }
  onClose();
}

void SharePanelUI::onClose() {
  Event closed(CLOSE);
  // Sent before the removal, so listeners still find the panel in the display. The parent is
  // looked up afterwards because a listener may already have removed it.
  dispatchEvent(closed);
  if (parent() != nullptr) parent()->removeChild(*this);
}

void SharePanelUI::onSave() {
  if (_cameraRoll != nullptr && _cameraRoll->supportsAddBitmap() && saveToGallery) {
    saveToGallery(*bitmapData, *_cameraRoll);
  }
  // Set last, so an unlockSave() takes effect only if it comes after this returns.
  button("b_save_gallery").gotoAndStop(2);
}

void SharePanelUI::onFacebook() {
  _socialFacebook->launch(SOCIAL_CAPTION, *bitmapData);
}

void SharePanelUI::onTwitter() {
  _socialTwitter->launch(SOCIAL_CAPTION, *bitmapData);
}

void SharePanelUI::onWeibo() {
  _socialWeibo->launch(SOCIAL_CAPTION, *bitmapData);
}

void SharePanelUI::onInstagram() {
  _instagramShare->launch(SOCIAL_CAPTION, *bitmapData);
}

void SharePanelUI::onMore() {
  // A saveAs callback takes precedence over the share sheet, even where the sheet is supported.
  if (_saveAs) {
    _saveAs(*bitmapData);
    return;
  }
  // Our share sheet takes text only; the picture stays with the save and PDF buttons.
  if (_shareSheet->isSupported()) _shareSheet->share(SHARE_SUBJECT, SHARE_MESSAGE);
}

void SharePanelUI::onInterceptBackgroundTouch(Event& e) {
  e.stopPropagation();
  // This includes the save button, so a touch on the backdrop also takes it back to frame 1.
  for (const std::string_view name : BUTTONS) button(name).gotoAndStop(1);
}

void SharePanelUI::onAddedToStage() {
  // Lets go of earlier listeners first, so that being added again does not leave two resize
  // handlers.
  onRemovedFromStage();
  _onStage.follow(stage());
  if (_onStage.stage() == nullptr) return;
  _onStage.add(Event::RESIZE, [this](Event&) { onResize(); });
  onResize();
}

void SharePanelUI::onRemovedFromStage() {
  _onStage.release();
}

void SharePanelUI::onResize() {
  const Stage* s = stage();
  if (s == nullptr) return;
  const double w = s->fullScreenWidth();
  const double h = s->fullScreenHeight();
  const double k = w < h ? PORTRAIT_FIT : LANDSCAPE_FIT;
  // Example: an 800 × 1200 screen gives a 600 × 900 box; artwork of 400 × 400 is scaled by 1.5 to
  // 600 × 600.
  Razarava::fitIntoRect(*_asset, w * k, h * k, false, Align::MIDDLE);
  // Centred by its box, wherever the artwork puts its origin.
  _asset->setPosition(0, 0);
  // Measured with the position at 0, so the box holds only the artwork's own offset. With w 800, a
  // width of 600 and b.x of -300, x becomes 100 + 300 = 400.
  const Bounds b = _asset->getBounds(this);
  _asset->setPosition((w - b.width) / 2 - b.x, (h - b.height) / 2 - b.y);
}

}  // namespace vexelon
