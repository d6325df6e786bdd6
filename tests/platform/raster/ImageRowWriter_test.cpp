/*
 * Checks the writer that takes a picture as bands of rows and encodes it to a file or to standard
 * output. Most tests build a picture with artPicture, cut it up with writeInBands, call finish and
 * then look at both the returned status and the names in the scratch folder. The rule behind them
 * is that the target changes only when finish succeeds: until then the rows live in a temporary,
 * which has to go away on an early finish, a dropped writer, a refused band or a failing disk.
 * Standard output is the exception and receives its bytes during the writing.
 */
#include "platform/raster/ImageRowWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/FileFaults.h"
#include "platform/raster/ImageDecoder.h"
#include "platform/raster/ImageEncoder.h"
#include "support/Listing.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"

namespace vexelon {
namespace {

namespace fs = std::filesystem;
using testing::entries;

// Flat patches, a ramp and a little of everything else, with alpha when transparent.
BitmapData artPicture(int w, int h, bool transparent) {
  BitmapData b = testing::makePicture(w, h, transparent, 0xFF2060A0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Patches are 9 by 5 pixels, one in three of them flat. At (9, 0) the sum is 1, so the ramp
      // applies and 9 * 4 = 36 lands in green: 0xFF002400. From x = 64 on the ramp runs over into
      // red.
      uint32_t c = ((x / 9 + y / 5) % 3 == 0) ? 0xFFE0C020 : 0xFF000000U | (x * 4U) << 8 | y * 3U;
      // About one pixel in 29 gets a scrambled colour, so that neighbours do not predict it.
      if ((x * 7 + y * 13) % 29 == 0) c = 0xFF000000U | (x * 0x9E3779B1U ^ y * 0x85EBCA77U);
      // Alpha grows by 1 per column and 5 per row. In a 61 by 37 picture it runs from 0 at (0, 0)
      // to 60 + 180 = 240, so partly and fully transparent pixels both occur.
      if (transparent) c = (c & 0xFFFFFF) | static_cast<uint32_t>((x + y * 5) % 256) << 24;
      b.setPixel32(x, y, c);
    }
  }
  return b;
}

// Copies rows y0 to y0 + rows - 1 into a picture of their own with the same width and
// transparency.
BitmapData rowsOf(const BitmapData& picture, int y0, int rows) {
  BitmapData band = testing::makePicture(picture.width(), rows, picture.transparent());
  band.copyPixels(picture, {0, y0, picture.width(), rows}, 0, 0);
  return band;
}

// Writes only the first rows lines of the picture and shortens the last band to what is left: 37
// rows in bands of 7 go out as five bands of 7 and one of 2. Passing fewer rows than the picture
// has leaves the writer unfinished on purpose. The first failing write ends the loop and its
// status is returned.
Status writeInBands(ImageRowWriter& w, const BitmapData& picture, int bandHeight, int rows) {
  for (int y = 0; y < rows; y += bandHeight) {
    if (Status s = w.write(rowsOf(picture, y, std::min(bandHeight, rows - y))); !s) return s;
  }
  return Ok{};
}

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ImageRowWriterTest : public testing::ScratchDirTest {
 protected:
  std::string target(const std::string& name) const { return (_dir / name).string(); }
  // Only the names the test made itself, the settings folder aside.
  std::vector<std::string> left() const {
    // A writer's temporary shows up in this list too, so an empty list also means that the writer
    // tidied up.
    std::vector<std::string> names = entries(_dir);
    std::erase(names, "config");
    return names;
  }
};

TEST_F(ImageRowWriterTest, BandsOfAnyHeightMakeTheSamePictureAsTheWholeEncoders) {
  constexpr int W = 61;
  constexpr int H = 37;
  constexpr int QUALITY = 83;
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
    for (const bool transparent : {false, true}) {
      const BitmapData picture = artPicture(W, H, transparent);
      // Single rows, a height that does not divide 37, and the whole picture in one go.
      for (const int band : {1, 7, H}) {
        SCOPED_TRACE(std::string(format == ImageFormat::Png ? "png" : "jpeg") +
                     (transparent ? " transparent" : " opaque") + " band " + std::to_string(band));
        const std::string path = target("out");
        // Clears the last round's result, or the check before finish would find that file.
        fs::remove(path);
        auto w = ImageRowWriter::open(path, format, W, H, transparent, QUALITY, Existing::Replace);
        ASSERT_TRUE(w.ok()) << w.error().message;
        ASSERT_TRUE(writeInBands(**w, picture, band, H).ok());
        EXPECT_FALSE(fs::exists(path)) << "the file appears only when finished";
        const Status done = (*w)->finish();
        ASSERT_TRUE(done.ok()) << done.error().message;
        const std::vector<uint8_t> bytes = bytesOf(path);
        // The same encoders as for whole pictures, so the same bytes.
        if (format == ImageFormat::Jpeg) {
          EXPECT_EQ(bytes, encodeJpeg(picture, QUALITY).value());
        } else {
          EXPECT_EQ(bytes, encodePng(picture).value());
          // PNG is lossless, so its pixels can be compared after decoding as well; JPEG would not
          // give the same ones back.
          auto back = decodeImage(bytes);
          ASSERT_TRUE(back.ok()) << back.error().message;
          EXPECT_EQ(back->transparent(), transparent);
          EXPECT_EQ(back->getVector(), picture.getVector());
        }
        EXPECT_EQ(left(), std::vector<std::string>{"out"});
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // The mask can only be read by setting it, so it is set to 0 and put back at once. With a
        // mask of 022 the file should have the rights 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "the usual rights, not a temporary's";
      }
    }
  }
}

TEST_F(ImageRowWriterTest, AnUnfinishedPictureLeavesNothing) {
  const BitmapData picture = artPicture(20, 10, false);
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
    const std::string path = target(format == ImageFormat::Png ? "a.png" : "a.jpg");
    {
      // Finished too early: an error naming the path, and no file.
      auto w = ImageRowWriter::open(path, format, 20, 10, false, 92, Existing::Replace);
      ASSERT_TRUE(w.ok()) << w.error().message;
      // Two bands of 3 make 6 of the 10 rows, which finish has to refuse.
      ASSERT_TRUE(writeInBands(**w, picture, 3, 6).ok());
      EXPECT_EQ(left().size(), 1U) << "the temporary while writing";
      const Status early = (*w)->finish();
      ASSERT_FALSE(early.ok());
      EXPECT_NE(early.error().message.find(path), std::string::npos) << early.error().message;
      EXPECT_TRUE(left().empty());
      EXPECT_FALSE((*w)->finish().ok()) << "a failed writer stays failed";
    }
    {
      // Dropped half-way.
      auto w = ImageRowWriter::open(path, format, 20, 10, false, 92, Existing::Replace);
      ASSERT_TRUE(w.ok());
      // Writes 8 of 10 rows and never calls finish; the writer is destroyed at the end of the
      // block and has to take its temporary with it.
      ASSERT_TRUE(writeInBands(**w, picture, 4, 8).ok());
    }
    EXPECT_TRUE(left().empty());
    {
      // Bands that do not fit the picture.
      auto w = ImageRowWriter::open(path, format, 20, 10, false, 92, Existing::Replace);
      ASSERT_TRUE(w.ok());
      // One column too wide. The writer is still alive when the folder is checked next, so the
      // refused write itself has to remove the temporary.
      EXPECT_FALSE((*w)->write(artPicture(21, 2, false)).ok());
      EXPECT_TRUE(left().empty());
      auto tall = ImageRowWriter::open(path, format, 20, 10, false, 92, Existing::Replace);
      ASSERT_TRUE(tall.ok());
      // Eleven rows for a picture of ten.
      EXPECT_FALSE((*tall)->write(artPicture(20, 11, false)).ok());
      EXPECT_FALSE((*tall)->finish().ok());
    }
    EXPECT_TRUE(left().empty());
  }
  // A picture without width is refused on opening, before any row is written.
  EXPECT_FALSE(
      ImageRowWriter::open(target("b.png"), ImageFormat::Png, 0, 10, false, 92, Existing::Replace)
          .ok());
  // The target is the scratch folder itself, which cannot become a picture.
  EXPECT_FALSE(
      ImageRowWriter::open(_dir.string(), ImageFormat::Png, 1, 1, false, 92, Existing::Replace)
          .ok());
  EXPECT_TRUE(left().empty());
}

TEST_F(ImageRowWriterTest, KeepingAnExistingFileRefusesItAndChangesNothing) {
  const BitmapData picture = artPicture(8, 4, true);
  const std::string path = target("mine.png");
  std::ofstream(path) << "mine";
  // Taken before: refused at once.
  auto refused = ImageRowWriter::open(path, ImageFormat::Png, 8, 4, true, 92, Existing::Keep);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find(path), std::string::npos) << refused.error().message;
  // Taken while writing: refused at the end.
  const std::string late = target("late.png");
  // The name is still free here, so opening succeeds; the stream below then plays another program
  // that takes it during the writing.
  auto w = ImageRowWriter::open(late, ImageFormat::Png, 8, 4, true, 92, Existing::Keep);
  ASSERT_TRUE(w.ok()) << w.error().message;
  ASSERT_TRUE((*w)->write(picture).ok());
  std::ofstream(late) << "theirs";
  const Status done = (*w)->finish();
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().message.find(late), std::string::npos) << done.error().message;
  EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(bytesOf(late), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
  // The two files and nothing else: neither refusal left a temporary behind.
  EXPECT_EQ(left(), (std::vector<std::string>{"late.png", "mine.png"}));
  // Replacing is allowed to.
  auto r = ImageRowWriter::open(path, ImageFormat::Png, 8, 4, true, 92, Existing::Replace);
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE((*r)->write(picture).ok());
  ASSERT_TRUE((*r)->finish().ok());
  EXPECT_EQ(decodeImage(bytesOf(path))->getVector(), picture.getVector());
}

// Makes one kind of file operation fail at a time while an older file holds the target's name.
// Whichever step fails, the message has to give the path and the system's reason, and the older
// file has to keep its contents.
TEST_F(ImageRowWriterTest, AFailingDiskNamesThePathAndLeavesNothing) {
  using Op = FileFaults::Op;
  struct Case {
    const char* name;
    Op op;
    int error;
    const char* reason;
  };
  const Case cases[] = {
      {"no room for the temporary", Op::Create, ENOSPC, "No space left on device"},
      {"full while writing", Op::Write, ENOSPC, "No space left on device"},
      {"failing flush", Op::Sync, EIO, "Input/output error"},
      {"no rights to rename", Op::Rename, EACCES, "Permission denied"},
  };
  // Large enough that the bytes go out before the end.
  const BitmapData picture = artPicture(700, 600, false);
  for (const ImageFormat format : {ImageFormat::Png, ImageFormat::Jpeg}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (format == ImageFormat::Png ? " png" : " jpeg"));
      const std::string path = target("out");
      std::ofstream(path) << "old";
      // Set up only after the old file is written, so that this write is not hit, and in force
      // until the end of the round.
      const FileFaults fault({.op = c.op, .pathPrefix = path, .error = c.error, .count = -1});
      Status s = Ok{};
      auto w = ImageRowWriter::open(path, format, 700, 600, false, 92, Existing::Replace);
      // The failure may appear on opening, in a write or only in finish, so the first failing
      // status is kept for the common checks below.
      if (!w.ok()) {
        s = w.error();
      } else {
        s = writeInBands(**w, picture, 50, 600);
        if (s.ok()) s = (*w)->finish();
      }
      ASSERT_FALSE(s.ok());
      // Shows that the injected fault was really met and the failure did not come from elsewhere.
      EXPECT_GE(fault.fired(), 1);
      EXPECT_NE(s.error().message.find(path), std::string::npos) << s.error().message;
      EXPECT_NE(s.error().message.find(c.reason), std::string::npos) << s.error().message;
      EXPECT_EQ(left(), std::vector<std::string>{"out"});
      EXPECT_EQ(bytesOf(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
  }
}

TEST_F(ImageRowWriterTest, StandardOutputGetsTheBytesAsTheyAreMade) {
  const BitmapData picture = artPicture(700, 600, false);
  const fs::path captured = _dir / "stdout";
  // Empties the C library's buffer first, or text still waiting there could land in the captured
  // file.
  std::fflush(stdout);
  // Keeps the real standard output so that it can be put back afterwards.
  const int saved = ::dup(STDOUT_FILENO);
  {
    std::FILE* f = std::fopen(captured.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ::dup2(::fileno(f), STDOUT_FILENO);
    // Only this handle goes; descriptor 1 still refers to the open file.
    std::fclose(f);
  }
  auto w = ImageRowWriter::openStandardOutput(ImageFormat::Png, 700, 600, false, 92);
  // From here to the restore no assertion may return early, as that would leave standard output
  // redirected. The status is carried along and checked afterwards.
  Status s = w.ok() ? writeInBands(**w, picture, 100, 300) : Status(w.error());
  // Taken after 300 of 600 rows and before finish. A writer that kept everything back would show 0
  // here, and one that was already done would show the final size.
  const auto halfWay = fs::file_size(captured);
  // The lower half becomes a picture of its own because writeInBands counts from row 0 of what it
  // is given.
  if (s.ok()) s = writeInBands(**w, rowsOf(picture, 300, 300), 100, 300);
  if (s.ok()) s = (*w)->finish();
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ASSERT_TRUE(s.ok()) << s.error().message;
  EXPECT_GT(halfWay, 0U);
  EXPECT_LT(halfWay, fs::file_size(captured));
  auto back = decodeImage(bytesOf(captured));
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->getVector(), picture.getVector());
}

}  // namespace
}  // namespace vexelon
