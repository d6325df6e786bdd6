#include "platform/services/DesktopGallery.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/base/File.h"
#include "platform/base/FileFaults.h"
#include "platform/services/GalleryErrorCode.h"
#include "platform/services/PermissionStatus.h"
#include "support/EnvOverride.h"
#include "support/FakeProgram.h"
#include "support/Listing.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"
#include "support/TinyFileSystem.h"

namespace vexelon::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, since nothing is inserted from its
// buffer; compare with non-empty text to tell the two apart.
std::string readText(const fs::path& path) {
  std::stringstream got;
  got << std::ifstream(path, std::ios::binary).rdbuf();
  return got.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns and the gallery can read the text at once.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// What the gallery answered, in order.
struct Recorder {
  // The callbacks keep a pointer to this object, so a Recorder must not be copied or moved, and
  // its gallery must not be polled once the Recorder is gone.
  explicit Recorder(PhotoGallery& gallery) {
    gallery.onPermissionStatus = [this](const std::string& s) { events.push_back("status " + s); };
    gallery.onSelect = [this](std::shared_ptr<MediaHandle> m) {
      events.push_back("select");
      media = std::move(m);
    };
    gallery.onCancel = [this] { events.push_back("cancel"); };
    gallery.onError = [this](int code) { events.push_back("error " + std::to_string(code)); };
    gallery.onComplete = [this] { events.push_back("complete"); };
  }
  std::vector<std::string> events;
  // Shared ownership keeps the selected handle alive after the callback returns, so that a test
  // can stream it later; another select replaces it.
  std::shared_ptr<MediaHandle> media;
};

class GalleryTest : public FakeDesktopTest {
 protected:
  DesktopGallery::Options options() const { return at(pictures()); }
  // Sets the folder alone and leaves the other options at their defaults; the static form lets a
  // test aim a gallery at a folder that is missing or unreadable.
  static DesktopGallery::Options at(const fs::path& folder) {
    DesktopGallery::Options o;
    o.picturesFolder = folder.string();
    return o;
  }

  void fakeProgram(const std::string& name, const std::string& out, int status) {
    writeFakeProgram(_dir, name, out, status);
  }
  std::vector<std::string> argumentsOf(const std::string& name) const {
    return fakeProgramArguments(_dir, name);
  }

  // Polls as the frame loop would until something is answered; the chooser runs on its own.
  static void pollUntilAnswered(PhotoGallery& gallery, const Recorder& r) {
    // Gives up after 4000 sleeps of 5 ms, about 20 seconds, without failing by itself: the
    // caller's comparison then finds an empty list. Events already recorded on entry end the loop
    // before the first poll, so they have to be cleared beforehand.
    for (int i = 0; i < 4000 && r.events.empty(); ++i) {
      gallery.poll();
      if (r.events.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Opens a picked photo's handle and polls as the frame loop would until its last byte came.
  static std::string streamedBytes(PhotoGallery& gallery, MediaHandle& media) {
    MediaByteSource* source = media.open();
    // Failures come back as marker texts rather than assertions, so the caller's comparison with
    // the expected bytes fails and shows the reason.
    if (source == nullptr) return "(no byte source)";
    ByteArray got;
    bool complete = false;
    // Each chunk is appended to what came before, so after completion the array holds the whole
    // photo in order of arrival.
    source->onProgress = [&] { source->readBytes(got); };
    source->onComplete = [&] { complete = true; };
    // There is no sleep here, and 100 polls are the limit. The 3158073-byte photo used further
    // down therefore needs at least 31581 bytes delivered per poll.
    for (int i = 0; i < 100 && !complete; ++i) gallery.poll();
    // Both callbacks refer to locals of this function, so the handle is closed before those go out
    // of scope.
    media.close();
    if (!complete) return "(incomplete)";
    // Built from a pair of iterators, so NUL bytes inside the photo are kept.
    return {got.bytes().begin(), got.bytes().end()};
  }
};

TEST_F(GalleryTest, TheChooserIsTheOneOnThePathKdialogFirstOnKde) {
  // With one program installed, that one is used even on the other's desktop. With both, the
  // desktop decides: GNOME gives zenity, while "ubuntu:KDE" gives kdialog, which shows that KDE is
  // found as one entry of a colon-separated list.
  struct Case {
    std::vector<std::string> installed;
    const char* desktop;
    FileChooser::Kind kind;
  } cases[] = {
      {{}, "GNOME", FileChooser::Kind::None},
      {{"zenity"}, "KDE", FileChooser::Kind::Zenity},
      {{"kdialog"}, "GNOME", FileChooser::Kind::Kdialog},
      {{"zenity", "kdialog"}, "GNOME", FileChooser::Kind::Zenity},
      {{"zenity", "kdialog"}, "ubuntu:KDE", FileChooser::Kind::Kdialog},
  };
  for (const Case& c : cases) {
    // The folder is rebuilt for each row, or a chooser left from the row before could still be
    // found.
    fs::remove_all(_dir / "bin");
    fs::create_directories(_dir / "bin");
    for (const std::string& program : c.installed) fakeProgram(program, "", 1);
    ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
    const FileChooser chooser = FileChooser::find();
    EXPECT_EQ(chooser.kind(), c.kind) << c.desktop << " " << c.installed.size();
    EXPECT_EQ(DesktopGallery(options()).hasSystemChooser(), c.kind != FileChooser::Kind::None);
    if (c.kind != FileChooser::Kind::None) {
      EXPECT_EQ(fs::path(chooser.program()).parent_path(), _dir / "bin");
    }
  }
}

TEST_F(GalleryTest, APickInTheChooserArrivesWholeAndTheChooserGetsAnArgumentVector) {
  // The space, the quote and the $(me) would be changed or split if the path ever passed through a
  // shell.
  const fs::path photo = _dir / "my photos" / "it's $(me).jpg";
  // The length is given because the text holds a NUL: FF, D8, NUL and five letters make 8 bytes,
  // and without the 8 the string would end after two.
  writeText(photo, std::string("\xFF\xD8\0bytes", 8));
  // The trailing slash marks the value as a folder to start in rather than a file to select.
  const std::string start = pictures().string() + "/";
  // The full argument list is compared, so order and grouping count: a title or filter with spaces
  // has to arrive as a single argument. The zenity filter spells each extension in both cases, the
  // kdialog one in lower case.
  struct Case {
    std::string program;
    std::vector<std::string> args;
  } cases[] = {
      {"zenity",
       {"--file-selection", "--title=Choose a photo or a project", "--filename=" + start,
        "--file-filter=Photos and projects | *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG *.heic *.HEIC "
        "*.heif *.HEIF *.webp *.WEBP *.vexelon *.VEXELON"}},
      {"kdialog",
       {"--title", "Choose a photo or a project", "--getopenfilename", start,
        "Photos and projects (*.jpg *.jpeg *.png *.heic *.heif *.webp *.vexelon)"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(_dir / "bin");
    // The chooser ends its answer with a newline, which has to be taken off before the path names
    // an existing file.
    fakeProgram(c.program, photo.string() + "\n", 0);
    DesktopGallery gallery(options());
    Recorder r(gallery);
    gallery.browseForImage({});
    pollUntilAnswered(gallery, r);
    ASSERT_EQ(r.events, std::vector<std::string>{"select"}) << c.program;
    ASSERT_NE(r.media, nullptr);
    // The select event carries no bytes yet; they come through the byte source during later polls.
    EXPECT_TRUE(r.media->isAsync());
    EXPECT_EQ(streamedBytes(gallery, *r.media), std::string("\xFF\xD8\0bytes", 8));
    EXPECT_EQ(argumentsOf(c.program), c.args);
  }
}

TEST_F(GalleryTest, ClosingTheChooserIsACancelAndAChooserThatFailsIsAnError) {
  // Exit status 1 is a cancel, and so is status 0 without a path. Status 255 is an error, as is a
  // successful answer that names a file which does not exist.
  struct Case {
    std::string out;
    int status;
    std::string event;
  } cases[] = {
      {"", 1, "cancel"},
      {"", 0, "cancel"},
      {"", 255, "error 2038"},
      {(_dir / "gone.jpg").string() + "\n", 0, "error 2038"},
  };
  for (const Case& c : cases) {
    fakeProgram("zenity", c.out, c.status);
    DesktopGallery gallery(options());
    Recorder r(gallery);
    gallery.browseForImage({});
    gallery.browseForImage({});  // while it is open: ignored, not a second chooser
    pollUntilAnswered(gallery, r);
    // A second chooser would answer a little later than the first, so a few more polls give a
    // stray event the chance to show up.
    for (int i = 0; i < 5; ++i) gallery.poll();
    EXPECT_EQ(r.events, std::vector<std::string>{c.event}) << c.status << " " << c.out;
  }
}

TEST_F(GalleryTest, WithoutAChooserTheBuiltInPickerListsTheNewestPhotosAndProjectsFirst) {
  // Read once, so that the ages below are measured from the same instant and the order does not
  // depend on how long writing the files takes.
  const auto now = fs::file_time_type::clock::now();
  // Names that must be left out are 1 second old, newer than the rest, so one that slipped through
  // would head the list. The accepted ones sort by age as 10, 20, 25, 30, 40, 50, which mixes
  // subfolders, upper-case extensions and a project among the photos.
  const struct {
    const char* name;
    int ageSeconds;
  } files[] = {
      {"a.jpg", 30},     {"B.PNG", 10},      {"sub/c.webp", 20},   {"sub/deep/d.heic", 40},
      {"notes.txt", 1},  {".hidden.jpg", 1}, {".cache/e.jpg", 1},  {"noext", 1},
      {"f.jpeg.bak", 1}, {"g.HEIF", 50},     {"work.vexelon", 25},
  };
  for (const auto& f : files) {
    writeText(pictures() / f.name, "x");
    // Set after the text is written, because writing moves the time to the present.
    fs::last_write_time(pictures() / f.name, now - std::chrono::seconds(f.ageSeconds));
  }
  // A folder whose name ends like a photo's; the extension alone must not get it listed.
  fs::create_directories(pictures() / "folder.jpg");

  DesktopGallery gallery(options());
  Recorder r(gallery);
  EXPECT_FALSE(gallery.hasSystemChooser());
  // Browsing counts as supported even with no chooser installed. The request then ends as a cancel
  // on the next poll, and listPictures() supplies the choices.
  EXPECT_TRUE(gallery.supportsBrowse());
  gallery.browseForImage({});
  EXPECT_TRUE(r.events.empty()) << "answers come from poll()";
  gallery.poll();
  EXPECT_EQ(r.events, std::vector<std::string>{"cancel"});

  const auto p = [&](const char* name) { return (pictures() / name).string(); };
  EXPECT_EQ(gallery.listPictures(),
            (std::vector<std::string>{p("B.PNG"), p("sub/c.webp"), p("work.vexelon"), p("a.jpg"),
                                      p("sub/deep/d.heic"), p("g.HEIF")}));
  // The limit applies after sorting: 2 gives the two newest files wherever they lie in the tree,
  // not the first two that the walk meets.
  EXPECT_EQ(gallery.listPictures(2), (std::vector<std::string>{p("B.PNG"), p("sub/c.webp")}));
  // A folder that does not exist gives an empty list rather than an exception.
  EXPECT_TRUE(DesktopGallery(at(_dir / "missing")).listPictures().empty());
}

TEST_F(GalleryTest, APickDeliversTheFileAndReadFailuresAreCode2038) {
  // That makes 3158073 bytes, an odd count, so any even chunk size leaves a shorter last chunk to
  // deliver.
  std::string bytes((3 << 20) + 12345, '\0');  // several chunks
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  writeText(pictures() / "big.jpg", bytes);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // plain open would hang the test.
  ASSERT_EQ(::mkfifo((pictures() / "pipe.jpg").c_str(), 0600), 0);
  // Used below as if it were a folder, which makes the system report "not a directory" instead of
  // "no such file".
  writeText(pictures() / "plain", "x");

  DesktopGallery gallery(options());
  Recorder r(gallery);
  gallery.pick((pictures() / "big.jpg").string());
  gallery.pick((pictures() / "missing.jpg").string());
  gallery.pick(pictures().string());
  gallery.pick((pictures() / "pipe.jpg").string());  // must not wait for a writer
  gallery.pick((pictures() / "plain" / "under-a-file.jpg").string());
  // Five picks are waiting at this point. The single poll() below has to deliver their five
  // answers in the order of the picks.
  EXPECT_TRUE(r.events.empty());
  gallery.poll();
  EXPECT_EQ(r.events, (std::vector<std::string>{"select", "error 2038", "error 2038", "error 2038",
                                                "error 2038"}));
  ASSERT_NE(r.media, nullptr);
  // Streamed after the four failures, which shows that later picks do not disturb a handle already
  // given out.
  EXPECT_EQ(streamedBytes(gallery, *r.media), bytes);
}

TEST_F(GalleryTest, APhotoThatChangesUnderThePickIsAnErrorOrArrivesWholeNeverInPart) {
  std::string bytes(200000, '\0');  // several reads long
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  const fs::path photo = pictures() / "photo.jpg";
  // beforePick changes the file between listing and picking; duringRead changes it between two
  // reads of the same pick. A row with neither set in one of them leaves that moment undisturbed.
  struct Case {
    const char* what;
    std::function<void()> beforePick;
    std::optional<FileFaults::Rule> duringRead;  // fires after the first read
    const char* answer;
  };
  // Cut to 1000 bytes after the first read, a 200000-byte photo ends early with no read error, so
  // the gallery has to notice the missing bytes itself. The inner lambda returns nothing because
  // ASSERT_EQ leaves its function by a plain return, and it copies size because the outer call has
  // ended by the time it runs.
  const auto cutTo = [](off_t size) {
    return [size](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), size), 0); };
  };
  // A rule with error 0 just runs its action and lets the read go on, while EIO makes the read
  // itself fail.
  const std::vector<Case> cases = {
      {"removed after listing", [&] { fs::remove(photo); }, {}, "error 2038"},
      {"a folder in its place",
       [&] {
         fs::remove(photo);
         fs::create_directory(photo);
       },
       {},
       "error 2038"},
      {"a named pipe in its place",
       [&] {
         fs::remove(photo);
         ASSERT_EQ(::mkfifo(photo.c_str(), 0600), 0);
       },
       {},
       "error 2038"},
      {"cut short while read",
       {},
       FileFaults::Rule{.error = 0, .action = cutTo(1000)},
       "error 2038"},
      {"emptied while read", {}, FileFaults::Rule{.error = 0, .action = cutTo(0)}, "error 2038"},
      {"a failing disk while read", {}, FileFaults::Rule{.error = EIO}, "error 2038"},
      // The open file is still the one that was listed, whole.
      {"removed while read",
       {},
       FileFaults::Rule{.error = 0, .action = [](const std::string& p) { fs::remove(p); }},
       "select"},
      {"replaced while read",
       {},
       FileFaults::Rule{.error = 0,
                        .action =
                            [&](const std::string& p) {
                              writeText(_dir / "other.jpg", "another photo");
                              // The rename gives the path a new file and leaves the old one to
                              // whoever has it open. Writing into the photo in place would change
                              // the open file instead.
                              fs::rename(_dir / "other.jpg", p);
                            }},
       "select"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous row may have left a folder, a pipe or nothing at all. A leftover pipe has to go
    // before writeText(), whose open would wait for a reader.
    fs::remove_all(photo);
    writeText(photo, bytes);
    DesktopGallery gallery(options());
    Recorder r(gallery);
    // Listing first makes sure the gallery has seen the file as an ordinary photo before anything
    // changes.
    ASSERT_EQ(gallery.listPictures(), std::vector<std::string>{photo.string()});
    if (c.beforePick) c.beforePick();
    // Installed after the listing, so that reads made there cannot use up the skip, and removed at
    // the end of the row.
    std::optional<FileFaults> fault;
    if (c.duringRead) {
      FileFaults::Rule rule = *c.duringRead;
      rule.op = FileFaults::Op::Read;
      rule.pathPrefix = photo.string();
      // Lets the first read through, so the fault strikes when part of the photo is already in
      // memory.
      rule.skip = 1;
      fault.emplace(std::move(rule));
    }
    gallery.pick(photo.string());
    if (fault) {
      // Without this check a photo read in a single call would skip the fault unnoticed. It stands
      // before poll() because the reading happens inside pick(), and only the answer waits.
      EXPECT_EQ(fault->fired(), 1);
    }
    gallery.poll();
    EXPECT_EQ(r.events, std::vector<std::string>{c.answer});
    if (r.media) {
      // Compared as a truth value, so a failure does not print 200000 bytes.
      EXPECT_TRUE(streamedBytes(gallery, *r.media) == bytes);
    }
  }
}

TEST_F(GalleryTest, PermissionIsDeniedOnlyForAFolderThatCannotBeRead) {
  writeText(_dir / "a-file", "x");
  // A folder that does not exist yet is granted, as nothing forbids reading it. A plain file in
  // the folder's place, or as its parent, is denied.
  struct Case {
    fs::path folder;
    std::string status;
  } cases[] = {
      {pictures(), PermissionStatus::GRANTED},
      {_dir / "not-made-yet", PermissionStatus::GRANTED},
      {_dir / "a-file", PermissionStatus::DENIED},
      {_dir / "a-file" / "Pictures", PermissionStatus::DENIED},
  };
  for (const Case& c : cases) {
    DesktopGallery gallery(at(c.folder));
    Recorder r(gallery);
    EXPECT_EQ(gallery.permissionStatus(), c.status) << c.folder;
    // The request reports the same status as the direct query, but as an event on the next poll.
    gallery.requestPermission();
    gallery.poll();
    EXPECT_EQ(r.events, std::vector<std::string>{"status " + c.status});
  }
  // Root may read a folder whatever its permission bits say, so this part means something only for
  // other users.
  if (::geteuid() != 0) {
    fs::create_directories(_dir / "locked");
    fs::permissions(_dir / "locked", fs::perms::none);
    EXPECT_EQ(DesktopGallery(at(_dir / "locked")).permissionStatus(), PermissionStatus::DENIED);
    // The rights are given back so that a later clean-up can open the folder.
    fs::permissions(_dir / "locked", fs::perms::owner_all);
  }
}

TEST_F(GalleryTest, ThePicturesFolderIsXdgUserDirsAnswerOrHomePictures) {
  // Set before the first lookup, because the fallback is derived from HOME.
  const EnvOverride home("HOME", (_dir / "home").c_str());
  const std::string fallback = (_dir / "home" / "Pictures").string();
  // An answer counts when the program exits with 0 and prints an absolute path other than the home
  // folder; a trailing slash is dropped. The third row prints a usable path but exits with 1, so
  // the fallback is used.
  struct Case {
    std::string out;
    int status;
    std::string folder;
  } cases[] = {
      {"/srv/photos of mine/\n", 0, "/srv/photos of mine"},
      {(_dir / "home").string() + "\n", 0, fallback},  // its answer for "never set up"
      {"/srv/photos\n", 1, fallback},
      {"relative\n", 0, fallback},
  };
  for (const Case& c : cases) {
    fakeProgram("xdg-user-dir", c.out, c.status);
    EXPECT_EQ(DesktopGallery::userPicturesFolder(), c.folder) << c.out;
    EXPECT_EQ(argumentsOf("xdg-user-dir"), std::vector<std::string>{"PICTURES"});
  }
  // With the program gone the lookup must still give an answer, the same fallback as for a refused
  // one.
  fs::remove(_dir / "bin" / "xdg-user-dir");
  EXPECT_EQ(DesktopGallery::userPicturesFolder(), fallback);
}

// --- adding pictures ---

class GallerySaveTest : public GalleryTest {
 protected:
  // 2024-01-02 03:04:05 on the local clock.
  static std::time_t fixedTime() {
    std::tm t{};
    // Years count from 1900 and months from 0, so 124 and 0 mean January 2024. The saved names
    // then contain 20240102_030405.
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    // Leaves it to mktime to work out whether daylight saving applies in the zone the test runs
    // in.
    t.tm_isdst = -1;
    return std::mktime(&t);
  }
  DesktopGallery::Options saveOptions(ImageFormat format) const {
    DesktopGallery::Options o = options();
    o.saveFormat = format;
    // A clock that stands still puts every save of a test into the same second, which forces the
    // name collisions that the suffixes have to settle.
    o.now = fixedTime;
    return o;
  }
  // A picture whose pixels all differ, so that it compresses badly.
  static BitmapData noise(int w, int h) {
    BitmapData b = makePicture(w, h, false);
    uint32_t s = 12345;
    for (uint32_t& p : b.pixels()) {
      // A fixed seed and arithmetic modulo 2^32 give the same pixels on each run. The shift drops
      // the generator's low bits, which repeat in short cycles, and the top byte is set to FF for
      // each pixel.
      s = s * 1664525u + 1013904223u;
      p = 0xFF000000u | (s >> 8);
    }
    return b;
  }
  static void save(DesktopGallery& gallery, Recorder& r, const BitmapData& picture,
                   const std::string& name = "Vexelon") {
    // An event left from an earlier save would end the polling at once and be taken for this
    // save's answer.
    r.events.clear();
    gallery.addBitmap(picture, name);
    pollUntilAnswered(gallery, r);
  }
};

TEST_F(GallerySaveTest, EachSaveGetsANewNameAndAnExistingFileIsNeverReplaced) {
  const fs::path folder = pictures() / "Vexelon";
  // Takes the name without a suffix at the fixed time, so the first save has to move on to _1 and
  // the second to _2.
  writeText(folder / "Vexelon_20240102_030405.jpg", "someone's photo");
  DesktopGallery gallery(saveOptions(ImageFormat::Jpeg));
  Recorder r(gallery);
  EXPECT_TRUE(gallery.supportsAddBitmap());
  const BitmapData picture = noise(64, 48);
  for (int i = 1; i <= 2; ++i) {
    save(gallery, r, picture);
    ASSERT_EQ(r.events, std::vector<std::string>{"complete"});
    EXPECT_EQ(gallery.lastSavedPath(),
              (folder / ("Vexelon_20240102_030405_" + std::to_string(i) + ".jpg")).string());
  }
  EXPECT_EQ(readText(folder / "Vexelon_20240102_030405.jpg"), "someone's photo");
  // The complete list is compared, so an extra file left by a save would fail the test as well.
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"Vexelon_20240102_030405.jpg",
                                                       "Vexelon_20240102_030405_1.jpg",
                                                       "Vexelon_20240102_030405_2.jpg"}));
  Result<std::vector<uint8_t>> saved = readFile(gallery.lastSavedPath());
  ASSERT_TRUE(saved.ok());
  // JPEG does not keep pixels exactly, so only format and size are checked.
  Result<ImageInfo> info = probeImage(*saved);
  ASSERT_TRUE(info.ok()) << info.error().message;
  EXPECT_EQ(info->format, ImageFormat::Jpeg);
  EXPECT_EQ(info->width, 64);
  EXPECT_EQ(info->height, 48);
}

TEST_F(GallerySaveTest, APngSaveHoldsThePictureExactly) {
  DesktopGallery gallery(saveOptions(ImageFormat::Png));
  Recorder r(gallery);
  const BitmapData picture = noise(33, 17);
  save(gallery, r, picture);
  ASSERT_EQ(r.events, std::vector<std::string>{"complete"});
  EXPECT_EQ(gallery.lastSavedPath(),
            (pictures() / "Vexelon" / "Vexelon_20240102_030405.png").string());
  Result<std::vector<uint8_t>> saved = readFile(gallery.lastSavedPath());
  ASSERT_TRUE(saved.ok());
  Result<BitmapData> back = decodeImage(*saved);
  ASSERT_TRUE(back.ok()) << back.error().message;
  // PNG is lossless, so the pixels can be compared one for one; the odd 33 by 17 size would show
  // up mistakes in row length.
  EXPECT_EQ(back->getVector(), picture.getVector());
}

TEST_F(GallerySaveTest, AFullDiskIsCode3004AndLeavesNoFileBehind) {
  DesktopGallery gallery(saveOptions(ImageFormat::Jpeg));
  Recorder r(gallery);
  const BitmapData picture = noise(256, 256);  // far over the limit below, even as a JPEG

  // The file size limit runs out like a full disk, and binds root too.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored, the
  // write fails with EFBIG instead and the gallery can report it.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // 4096 bytes for 65536 pixels is half a bit per pixel, far too little for noise. The hard limit
  // stays as it was, so the soft one can be raised again without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit binds the whole process, so the save has to be answered before it is lifted, and no
  // assertion that returns early may stand in between.
  save(gallery, r, picture);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(r.events, std::vector<std::string>{"error 3004"});
  EXPECT_TRUE(entries(pictures() / "Vexelon").empty());
  // The same gallery saves again, and the name carries no suffix: the failed attempt did not use
  // it up.
  save(gallery, r, picture);
  EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
  EXPECT_EQ(entries(pictures() / "Vexelon"),
            std::vector<std::string>{"Vexelon_20240102_030405.jpg"});
}

TEST_F(GallerySaveTest, ASaveFailingAtAnyStepIsItsCodeLeavesNothingAndKeepsThePictureThere) {
  using Op = FileFaults::Op;
  struct Case {
    Op op;
    int error;
    int skip;  // renames: 0 for the hidden file's own, 1 for the move to the picture's name
    int code;
  };
  // ENOSPC, EDQUOT and EFBIG mean there is no room and give 3004 at whichever step they occur;
  // EACCES and EIO give 2038.
  const Case cases[] = {
      {Op::Create, ENOSPC, 0, 3004}, {Op::Write, ENOSPC, 0, 3004}, {Op::Write, EDQUOT, 0, 3004},
      {Op::Write, EFBIG, 0, 3004},   {Op::Sync, ENOSPC, 0, 3004},  {Op::Sync, EDQUOT, 0, 3004},
      {Op::Create, EACCES, 0, 2038}, {Op::Write, EIO, 0, 2038},    {Op::Sync, EIO, 0, 2038},
      {Op::Rename, EIO, 0, 2038},    {Op::Rename, EIO, 1, 2038},   {Op::Rename, EACCES, 1, 2038},
  };
  const fs::path folder = pictures() / "Vexelon";
  writeText(folder / "Vexelon_20240102_030405.jpg", "someone's photo");
  DesktopGallery gallery(saveOptions(ImageFormat::Jpeg));
  Recorder r(gallery);
  const BitmapData picture = noise(64, 48);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(std::strerror(c.error)) + " at step " +
                 std::to_string(static_cast<int>(c.op)) + " after " + std::to_string(c.skip));
    // The trailing slash confines the fault to files inside the folder. It ends with the loop
    // body, so the save after the loop meets no fault.
    const FileFaults fault(
        {.op = c.op, .pathPrefix = folder.string() + "/", .error = c.error, .skip = c.skip});
    save(gallery, r, picture);
    // Proves that the save reached the step meant to fail.
    EXPECT_EQ(fault.fired(), 1);
    EXPECT_EQ(r.events, std::vector<std::string>{"error " + std::to_string(c.code)});
    EXPECT_EQ(entries(folder), std::vector<std::string>{"Vexelon_20240102_030405.jpg"});
    EXPECT_EQ(readText(folder / "Vexelon_20240102_030405.jpg"), "someone's photo");
  }
  save(gallery, r, picture);
  EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
  // After twelve failed saves the first free name is still _1.
  EXPECT_EQ(gallery.lastSavedPath(), (folder / "Vexelon_20240102_030405_1.jpg").string());
}

TEST_F(GallerySaveTest, OnARealFullDiskASaveIsCode3004AndTheDiskStaysAsItWas) {
  // Declared before the gallery, so the gallery is destroyed first. Where mounting is not possible
  // the test is skipped.
  TinyFileSystem disk(pictures(), 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  writeText(pictures() / "Vexelon" / "Vexelon_20240102_030405.jpg", "someone's photo");
  DesktopGallery gallery(saveOptions(ImageFormat::Jpeg));
  Recorder r(gallery);
  // Taken after the folder and its first file exist, so any difference comes from the failed save.
  const TinyFileSystem::State before = disk.state();
  // 65536 bytes for 262144 pixels would allow just 2 bits per pixel.
  save(gallery, r, noise(512, 512));  // several times the disk, even as a JPEG
  EXPECT_EQ(r.events, std::vector<std::string>{"error 3004"});
  EXPECT_TRUE(disk.state() == before);
  // A small picture fits afterwards, so the failed save has given its space back.
  save(gallery, r, noise(16, 16));
  EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
  EXPECT_EQ(
      entries(pictures() / "Vexelon"),
      (std::vector<std::string>{"Vexelon_20240102_030405.jpg", "Vexelon_20240102_030405_1.jpg"}));
}

TEST_F(GallerySaveTest, OtherFailuresAreCode2038) {
  const BitmapData picture = noise(8, 8);
  {
    // A plain file holds the name of the save folder, so the folder cannot be made; the file must
    // survive the attempt.
    writeText(pictures() / "Vexelon", "a file where the folder would be");
    DesktopGallery gallery(saveOptions(ImageFormat::Jpeg));
    Recorder r(gallery);
    save(gallery, r, picture);
    EXPECT_EQ(r.events, std::vector<std::string>{"error 2038"});
    EXPECT_EQ(readText(pictures() / "Vexelon"), "a file where the folder would be");
  }
  DesktopGallery::Options o = saveOptions(ImageFormat::Jpeg);
  o.saveSubfolder = "";
  DesktopGallery gallery(o);
  Recorder r(gallery);
  // A name that leads out of the folder or begins with a dot is refused, not repaired.
  for (const char* name : {"", "../Vexelon", ".hidden"}) {
    save(gallery, r, picture, name);
    EXPECT_EQ(r.events, std::vector<std::string>{"error 2038"}) << name;
  }
  save(gallery, r, BitmapData());
  EXPECT_EQ(r.events, std::vector<std::string>{"error 2038"});
  // The one entry is the file written at the start, so none of the refused saves left anything.
  EXPECT_EQ(entries(pictures()), std::vector<std::string>{"Vexelon"});
}

}  // namespace
}  // namespace vexelon::testing
