// The photos a session takes in: real ones from the installed test data and small synthetic ones,
// through the load button and the gallery.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera/PhotoReader.h"
#include "engine/Dizor.h"
#include "platform/base/File.h"
#include "platform/raster/ImageEncoder.h"
#include "platform/services/MemoryMediaHandle.h"
#include "support/Session.h"
#include "support/TestData.h"
#include "ui/ActivityIndicator.h"
#include "ui/SharePanelUI.h"

namespace vexelon::testing::session {

// Real photos of several sizes and kinds: large and small, landscape and portrait, one turned
// by its EXIF orientation, one transparent.
std::vector<std::string> realPhotoPaths() {
  return {testdata::WALLPAPERS + "/Picture_1A_by_freespace.jpg",
          testdata::WALLPAPERS + "/Picture_0B_by_freespace.jpg",
          testdata::WALLPAPERS + "/friends_by_Aitzol_Berasategi.jpg",
          testdata::WALLPAPERS + "/Fossa_by_Jasper_Roks.jpg",
          testdata::ORIENTATION + "/orientation_6.jpg",
          testdata::ORIENTATION + "/branches.jpg",
          testdata::PIXBUF + "/bug725582-testrotate.jpg",
          testdata::PNGSUITE + "/basic/basn6a08.png"};
}

// Decoded once per process, through the app's own reader, and handed out as copies.
Result<const std::vector<NamedPhoto>*> realPhotos() {
  static std::vector<NamedPhoto> photos;
  static std::string error;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    for (const std::string& path : realPhotoPaths()) {
      if (!std::filesystem::exists(path)) {
        error = "test data missing: " + path + " (run scripts/setup to install it)";
        break;
      }
      Result<Photo> photo = readPhotoFile(path);
      Result<std::vector<uint8_t>> file = readFile(path);
      if (!photo || !file) {
        error = photo ? file.error().message : photo.error().message;
        break;
      }
      photos.push_back({std::filesystem::path(path).filename().string(), std::move(photo->picture),
                        std::move(file).value()});
    }
  }
  if (!error.empty()) return makeError(error);
  return &photos;
}

BitmapData syntheticPhoto(Dice& dice, std::string& what) {
  const int kind = dice.between(0, 4);
  int w = dice.between(2, 480), h = dice.between(2, 480);
  if (kind == 4) {  // a strip: fitted, one side may come out under two pixels
    w = dice.between(1, 3);
    h = dice.between(300, 2000);
    if (dice.chance(0.5)) std::swap(w, h);
  }
  const bool transparent = kind == 3;
  BitmapData photo = std::move(BitmapData::create(w, h, transparent, 0xFF000000).value());
  const uint32_t a = static_cast<uint32_t>(dice.next()) | 0xFF000000;
  const uint32_t b = static_cast<uint32_t>(dice.next()) | 0xFF000000;
  const int cell = dice.between(2, 24);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = a;
      switch (kind) {
        case 0:  // gradient
          p = 0xFF000000 | (static_cast<uint32_t>(x * 255 / w) << 16) |
              (static_cast<uint32_t>(y * 255 / h) << 8) | (a & 0xFF);
          break;
        case 1:  // blocks of two colours
          p = (((x / cell) ^ (y / cell)) & 1) != 0 ? a : b;
          break;
        case 2:  // flat: no edge at all
          break;
        case 3: {  // a disc on nothing
          const int dx = x - w / 2, dy = y - h / 2;
          p = dx * dx + dy * dy < (w * w + h * h) / 16 ? b : 0x00000000;
          break;
        }
        default:
          p = (x + y) % cell == 0 ? b : a;
          break;
      }
      photo.setPixel32(x, y, p);
    }
  }
  static const char* KINDS[] = {"gradient", "blocks", "flat", "disc on transparent", "strip"};
  what += std::string(KINDS[kind]) + " " + std::to_string(w) + "x" + std::to_string(h);
  return photo;
}

bool Session::loadPhotoAction(std::string& what) {
  // The chooser opens only from the idle editor, never under the share panel (which may have
  // opened while the session waited).
  if (panelShown() || !waitIdle() || panelShown()) return false;
  std::vector<uint8_t> file;
  what = "load ";
  if (_photoChoice >= 0 || _dice.chance(0.6)) {
    const int choice =
        _photoChoice >= 0 ? _photoChoice : _dice.between(0, static_cast<int>(_photos->size()) - 1);
    const NamedPhoto& p = (*_photos)[static_cast<size_t>(choice)];
    file = p.file;
    what += p.name;
  } else {
    Result<std::vector<uint8_t>> png = encodePng(syntheticPhoto(_dice, what));
    if (!png) {
      fail("a synthetic photo could not be encoded: " + png.error().message);
      return false;
    }
    file = std::move(png).value();
  }
  Dizor& d = _app->dizor();
  const int w0 = d.w(), h0 = d.h();
  const uint32_t n0 = d.numSites();
  const int ow0 = access().original0().width();
  if (loadPhoto(std::move(file))) {
    ++_report.photosTaken;
    what += " -> " + std::to_string(d.w()) + "x" + std::to_string(d.h());
    if (d.numSites() != 0)
      _problems.push_back("a new photo kept " + std::to_string(d.numSites()) + " sites");
    if (_app->canvas().scaleX() != 1) _problems.push_back("a new photo kept the canvas zoom");
  } else {
    ++_report.photosRefused;
    what += " -> refused";
    if (d.w() != w0 || d.h() != h0 || d.numSites() != n0 || access().original0().width() != ow0) {
      _problems.push_back("a refused photo changed the picture or its sites");
    }
  }
  return true;
}

bool Session::loadPhoto(std::vector<uint8_t> file) {
  const uint32_t* before = access().original0().pixels().data();
  _services.gallery.calls.clear();
  // A press on the load button itself, wherever the interface has put it.
  Event press = Event::pointer(Event::MOUSE_DOWN, 0, 0);
  _app->bLoadPhoto->dispatchEvent(press);
  frames(4);
  if (_services.gallery.calls != std::vector<std::string>{"browse"}) {
    fail("the load button did not open the chooser");
    return false;
  }
  // The bytes stream in a chunk a frame, as a phone's gallery delivers them; the decoder works
  // on its own thread meanwhile.
  const auto media = MemoryMediaHandle::streamed(std::move(file), STREAM_CHUNK);
  _services.gallery.select(media);
  frames(1);
  while (media->deliverNext()) frames(1);
  // The decoder's time is the machine's, not the session's: the frames wait for it, so that a
  // seed replays the same frames.
  for (int i = 0; i < READ_LIMIT_FRAMES && _app->acquiring(); ++i) {
    for (int ms = 0; ms < READ_LIMIT_MS; ++ms) {
      const ImageLoader* loader = _app->photoIntake().imageLoader();
      if (loader == nullptr || loader->ready()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    frames(1);
  }
  if (_app->acquiring()) {
    fail("the photo was never read");
    return false;
  }
  return access().original0().pixels().data() != before;
}

}  // namespace vexelon::testing::session
