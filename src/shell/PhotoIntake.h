#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/ByteArray.h"
#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/services/BrowseOptions.h"
#include "platform/tween/TweenId.h"
#include "project/ProjectFile.h"

namespace vexelon {

class CameraCapture;
class CameraPreviewUI;
class DisplayObject;
class DisplayObjectContainer;
class Event;
class ImageLoader;
class MediaByteSource;
class MediaHandle;
class MovieClip;
class PhotoGallery;
class PhotoPickerUI;
class TweenEngine;
struct GalleryFailure;

// The photo's way in: the gallery and camera buttons behind their permission gates, the
// picker and camera screens of the app's own, the bytes of the chosen file with its EXIF
// orientation, and the decoder. What comes out is an upright photo handed to the host.
// One photo at a time; one that cannot be read is reported by name and changes nothing.
class PhotoIntake {
 public:
  // What the intake needs of the shell around it.
  class Host {
   public:
    virtual ~Host() = default;
    // The upright photo; on an error the intake names the file with it.
    virtual Status takeUprightPhoto(BitmapData photo) = 0;
    // The upright photo of a project, and the project, whose work goes on; `file` is where it
    // was read from, as the gallery names it.
    virtual Status takeUprightProject(BitmapData photo, const ProjectFile& project,
                                      const std::string& file) = 0;
    // Whether a photo can be taken in at all (the editor exists).
    virtual bool readyForPhoto() const = 0;
    // While the share panel is open a photo waits and no screen opens.
    virtual bool shareOpen() const = 0;
    virtual std::shared_ptr<MovieClip> createScreen(std::string_view asset) = 0;
    // Where the picker and the camera screen go, above the editor.
    virtual DisplayObjectContainer& screenParent() = 0;
    virtual double screenWidth() const = 0;
    virtual double screenHeight() const = 0;
    virtual void pauseTutorial() = 0;
    virtual void resumeTutorial() = 0;
    virtual void showActivity() = 0;
    virtual void hideActivity() = 0;
    virtual void keepFullScreen() = 0;
    // A screen opens: a press held from before must not count as a touch on it.
    virtual void screenOpening() = 0;
    // A screen went away without a photo; the window may have changed meanwhile.
    virtual void screenCancelled() = 0;
    virtual void showAlert(const std::string& text) = 0;
    virtual void showBanner(const std::string& text, bool invitesReport) = 0;
    // A gallery error that is not about reading a photo (a save, or one that names nothing).
    virtual void showGalleryError(int code, const GalleryFailure& failure) = 0;
  };

  // The EXIF block is looked for once this many bytes of a streamed photo have arrived.
  static constexpr size_t EXIF_THRESHOLD = 65536;
  static constexpr const char* PHOTO_ACCESS_ALERT = "PLEASE ALLOW PHOTO\nACCESS IN SETTINGS";
  static constexpr const char* NO_CAMERA_ALERT = "NO CAMERA:\nNO VIDEO DEVICE FOUND";
  // A photo that cannot be taken in: the file's name after it, the reason on the next line.
  static constexpr const char* PHOTO_NOT_READ = "CANNOT OPEN ";

  // The host and the tween engine must outlive the intake.
  PhotoIntake(Host& host, TweenEngine& tweens);
  ~PhotoIntake();
  PhotoIntake(const PhotoIntake&) = delete;
  PhotoIntake& operator=(const PhotoIntake&) = delete;

  // Listens to the gallery; the load button opens it when it can browse. The gallery's
  // errors are the host's to route: it calls onCameraRollError for the photo flow's.
  // The chooser is anchored to the button as placed in browseSpace.
  void attachGallery(PhotoGallery& gallery, MovieClip& loadButton,
                     const DisplayObject* browseSpace);
  // False, and nothing attached, where there is no camera.
  bool attachCamera(CameraCapture& camera, MovieClip& takeButton);
  // Between frames: lets go of a closed screen and polls the decoder.
  void tick();

  // A photo that arrived from the gallery or the camera: read, turned upright, handed over.
  void onMediaSelected(std::shared_ptr<MediaHandle> media);
  // A photo file named outside the app comes in through the gallery like a pick.
  void openPhotoFile(const std::string& path);
  // The photo that arrived while the share panel was open, once it has closed.
  void onShareClosed();
  // Whether a photo is being read, or a picker or the camera is open or about to open.
  bool acquiring() const;
  bool hasCamera() const { return _camUI != nullptr; }
  // The picker or the camera screen while one is open, else null.
  DisplayObject* screen() const;
  // From a pause for a picker or the camera to its resume or the photo.
  bool screenInFront() const { return _screenInFront; }
  // The open screen takes every key and the wheel; false when none is open (or it refused).
  bool screenKey(const std::string& keyName);
  bool onWheel(double dy);
  void layoutScreens();

  // The file the photo in the editor was read from, as it was read, and its name; empty for a
  // photo that came as a picture (the camera's).
  const std::vector<uint8_t>& photoBytes() const { return _photoBytes; }
  const std::string& photoName() const { return _photoName; }
  // A photo came in another way: no file stands for it.
  void forgetPhotoFile() {
    _photoBytes = {};
    _photoName.clear();
  }

  void onClickTakePicture(Event& e);
  void onClickLoadFromGallery(Event& e);
  void showPhotoAccessPermissionAlert();
  void showNoCameraAlert();
  // Any error of the gallery: a photo that could not be read is named; every other kind is
  // the host's to show. Either way the gallery's screen is over.
  void onCameraRollError(int code, const GalleryFailure& failure);

  PhotoPickerUI* photoPicker() const { return _photoPicker.get(); }
  CameraPreviewUI* cameraPreview() const { return _cameraPreview.get(); }
  ImageLoader* imageLoader() const { return _imgLoader.get(); }

 private:
  TweenId afterFrames(int frames, std::function<void()> callBack);
  void endPlatformScreen(MovieClip& button);
  void showPhotoReadError(const std::string& file, const std::string& reason);

  void requestCameraPermission();
  void onCameraUIPermissionStatus(const std::string& status);
  void takePicture();
  void openScreenSoon(MovieClip& button, std::function<void()> open);
  void onDelayedTakePicture();
  void onCamUIComplete(std::shared_ptr<MediaHandle> media);
  void onCamUICancel();
  void onCamUIError(const std::string& message);

  void requestGalleryPermission();
  void onCameraRollPermissionStatus(const std::string& status);
  void loadFromGallery();
  void onDelayedLoadFromGallery();
  void onCamRollLoadCancel();

  void onMediaPromiseProgress();
  void onMediaPromiseComplete();
  void startDecoder(std::span<const uint8_t> bytes, bool onWorker);
  // The file's bytes are all here: a project's photo or the photo itself goes to the decoder.
  void decodeRead(bool onWorker);
  void asyncImageLoaded();
  void onImageLoaderError();
  void endMediaReading();

  void openPhotoPicker();
  void closePhotoPicker();
  void openCameraPreview();
  void closeCameraPreview();

  Host& _host;
  TweenEngine& _tweens;
  // Delayed calls back into the intake; cancelled when it goes away.
  std::vector<TweenId> _calls;
  PhotoGallery* _cameraRoll = nullptr;
  // Null where there is no camera.
  CameraCapture* _camUI = nullptr;
  MovieClip* _bLoadPhoto = nullptr;
  MovieClip* _bTakePicture = nullptr;
  BrowseOptions _camRollLoadOptions;
  int _mediaOrientation = 0;
  int _exifParsed = 0;
  ByteArray _mediaBytes;
  std::shared_ptr<MediaHandle> _mediaPromise;
  MediaByteSource* _mediaSource = nullptr;
  std::unique_ptr<ImageLoader> _imgLoader;
  // The file being read, for the error that names it, and its bytes until it is taken in.
  std::string _mediaName;
  std::vector<uint8_t> _readBytes;
  // The project being opened, whose photo is being decoded.
  std::optional<ProjectFile> _project;
  std::vector<uint8_t> _photoBytes;
  std::string _photoName;
  // A photo that arrived while the share panel was open, taken in when it closes.
  std::shared_ptr<MediaHandle> _heldMedia;
  // A picker or the camera is about to open (the 4 frames' wait).
  bool _screenPending = false;
  bool _screenInFront = false;
  std::shared_ptr<PhotoPickerUI> _photoPicker;
  std::shared_ptr<CameraPreviewUI> _cameraPreview;
  // A screen just closed, perhaps from inside its own handler: let go of at the next tick.
  std::shared_ptr<DisplayObject> _closedScreen;
};

}  // namespace vexelon
