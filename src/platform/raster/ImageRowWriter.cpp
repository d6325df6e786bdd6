// The JPEG half goes through libjpeg's own interface, which takes rows, with the settings that
// encodeJpeg gives TurboJPEG, so both make the same bytes. libjpeg reports errors by longjmp: the
// frames that call setjmp hold nothing that needs destroying.
#include "platform/raster/ImageRowWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

// After <cstdio>: it uses FILE without including it.
#include <jpeglib.h>

#include "platform/raster/PngStream.h"

namespace vexelon {

namespace {

constexpr const char* STANDARD_OUTPUT = "standard output";

// Where the bytes go: a temporary beside the target that lands at the end, or standard output
// as they come.
class Output {
 public:
  Output(std::string path, Existing existing)
      : _path(std::move(path)), _existing(existing), _standard(false) {}
  Output() = default;  // standard output
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { discardTemporaryFile(_file); }

  bool standard() const { return _standard; }

  Status open() {
    if (standard()) {
      // Whatever the streams hold goes first, so that the bytes arrive in order.
      std::cout.flush();
      std::fflush(stdout);
      return Ok{};
    }
    // With Keep, a taken name is refused before any encoding. lstat does not follow links, so a
    // dangling symbolic link counts as taken too. A name taken after this check is left to
    // landTemporaryFile, which also gets _existing.
    if (_existing == Existing::Keep) {
      struct stat st {};
      if (::lstat(_path.c_str(), &st) == 0) {
        return makeError("cannot write " + _path + ": a file of that name is there");
      }
    }
    Result<TemporaryFile> file = openTemporaryFor(_path);
    if (!file) return file.error();
    _file = std::move(file).value();
    return Ok{};
  }

  Status put(std::span<const uint8_t> bytes) {
    if (!standard()) return writeTemporaryFile(_file, _path, bytes);
    size_t done = 0;
    // write may take less than it is offered, as a pipe often does: of 1000 bytes it may take 600,
    // and the next round offers the other 400. A call interrupted by a signal before it wrote
    // anything is repeated.
    while (done < bytes.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        return makeError(std::string("cannot write to standard output: ") + std::strerror(errno));
      }
      done += static_cast<size_t>(n);
    }
    return Ok{};
  }

  // On standard output the bytes have already gone out, so there is nothing left to land.
  Status land() { return standard() ? Status(Ok{}) : landTemporaryFile(_file, _path, _existing); }

  void discard() { discardTemporaryFile(_file); }

  Error error(const std::string& reason) const {
    return makeError("cannot write " + (standard() ? std::string(STANDARD_OUTPUT) : _path) + ": " +
                     reason);
  }

 private:
  std::string _path;
  Existing _existing = Existing::Replace;
  bool _standard = true;
  TemporaryFile _file;
};

// The checks and the end that both formats share; after a failure every call repeats it and the
// temporary is gone.
class RowWriter : public ImageRowWriter {
 public:
  RowWriter(std::unique_ptr<Output> out, int width, int height)
      : _out(std::move(out)), _width(width), _height(height) {}

  // The checks run before the format sees the band, so encode() gets one that is not empty, is
  // exactly as wide as the picture and fits in the rows left. Rows are counted only once they are
  // encoded.
  Status write(const BitmapData& band) final {
    if (_failure) return *_failure;
    if (_finished) return failWith(_out->error("the picture is already finished"));
    if (band.empty() || band.width() != _width) {
      return failWith(_out->error("a band " + std::to_string(band.width()) +
                                  " pixels wide for a picture " + std::to_string(_width) +
                                  " wide"));
    }
    // Compared with the rows left instead of adding to _rows, so no sum can overflow. With 96 of
    // 100 rows written, a band of 4 passes and one of 5 fails.
    if (band.height() > _height - _rows) {
      return failWith(_out->error("more rows than the picture's " + std::to_string(_height)));
    }
    if (Status s = encode(band); !s) return failWith(s.error());
    _rows += band.height();
    return Ok{};
  }

  Status finish() final {
    if (_failure) return *_failure;
    // Repeating finish() after a success answers Ok without ending the stream or landing the file
    // again.
    if (_finished) return Ok{};
    if (_rows < _height) {
      return failWith(_out->error("only " + std::to_string(_rows) + " of " +
                                  std::to_string(_height) + " rows were written"));
    }
    // end() still puts out what the encoder holds back, so it has to succeed before the temporary
    // takes the target's name.
    if (Status s = end(); !s) return failWith(s.error());
    if (Status s = _out->land(); !s) return failWith(s.error());
    _finished = true;
    return Ok{};
  }

 protected:
  Output& out() { return *_out; }
  Status failWith(Error e) {
    _out->discard();
    _failure = e;
    return e;
  }
  virtual Status encode(const BitmapData& band) = 0;
  virtual Status end() = 0;

  int width() const { return _width; }

 private:
  // Held by the base class, so it is destroyed after the derived writers' encoders, whose bytes go
  // to it.
  std::unique_ptr<Output> _out;
  int _width;
  int _height;
  int _rows = 0;
  bool _finished = false;
  std::optional<Error> _failure;
};

class PngRowWriter final : public RowWriter {
 public:
  // The sink captures this, so the writer must stay at the address where it was built; make()
  // keeps it behind a unique_ptr. this->out() is the base's accessor, while the bare name would be
  // the constructor's parameter, already moved from.
  PngRowWriter(std::unique_ptr<Output> out, int width, int height, bool alpha)
      : RowWriter(std::move(out), width, height),
        _png(width, height, alpha ? 4 : 3,
             [this](std::span<const uint8_t> bytes) { return this->out().put(bytes); }) {}

  Status start() { return _png.start(); }

 private:
  Status encode(const BitmapData& band) override {
    const auto w = static_cast<size_t>(width());
    for (int y = 0; y < band.height(); ++y) {
      if (Status s = _png.writePixels(band.pixels().subspan(static_cast<size_t>(y) * w, w)); !s) {
        return s;
      }
    }
    return Ok{};
  }
  Status end() override { return _png.finish(); }

  PngStream _png;
};

// Plain data only: it lives across setjmp.
struct JpegState {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  jpeg_destination_mgr dest{};
  // Set anew by guarded() before each step, and valid only while that call is still running.
  std::jmp_buf jump{};
  // onError formats libjpeg's text into this, since the jump itself carries only a number.
  char message[JMSG_LENGTH_MAX] = {};
  // Set once jpeg_create_compress has returned, so that the destructor destroys only what was
  // created.
  bool created = false;
};

// 256 KiB: compressed bytes gather here and reach the output a full buffer at a time, with the
// remainder at the end.
constexpr size_t JPEG_BUFFER_BYTES = 1 << 18;

class JpegRowWriter final : public RowWriter {
 public:
  JpegRowWriter(std::unique_ptr<Output> out, int width, int height)
      : RowWriter(std::move(out), width, height), _buffer(JPEG_BUFFER_BYTES) {}
  ~JpegRowWriter() override {
    // This frees libjpeg's memory without calling onTerm, so a writer dropped before finish() puts
    // out nothing more.
    if (_state.created) jpeg_destroy_compress(&_state.cinfo);
  }
  // libjpeg holds pointers into this object (client_data, the error manager, the destination), so
  // a copy would still refer to the first one.
  JpegRowWriter(const JpegRowWriter&) = delete;
  JpegRowWriter& operator=(const JpegRowWriter&) = delete;

  Status start(int height, int quality) {
    _state.cinfo.err = jpeg_std_error(&_state.jerr);
    _state.jerr.error_exit = onError;
    // Set before begin() runs, because creating the compressor can already fail and onError finds
    // the writer through this pointer.
    _state.cinfo.client_data = this;
    _state.dest.init_destination = onInit;
    _state.dest.empty_output_buffer = onFull;
    _state.dest.term_destination = onTerm;
    // The same clamp as in encodeJpeg: 0 becomes 1 and 150 becomes 100. The value travels to
    // begin() as a member, since a Step takes only rows and their count.
    _quality = std::clamp(quality, 1, 100);
    _imageHeight = height;
    return run(&JpegRowWriter::begin, nullptr, 0);
  }

 private:
  static JpegRowWriter& of(j_common_ptr cinfo) {
    return *static_cast<JpegRowWriter*>(cinfo->client_data);
  }
  static void onError(j_common_ptr cinfo) {
    JpegRowWriter& w = of(cinfo);
    (*cinfo->err->format_message)(cinfo, w._state.message);
    // libjpeg does not expect error_exit to return; the jump goes back to the setjmp in guarded().
    std::longjmp(w._state.jump, 1);
  }
  static void onInit(j_compress_ptr cinfo) {
    JpegRowWriter& w = of(reinterpret_cast<j_common_ptr>(cinfo));
    w._state.dest.next_output_byte = w._buffer.data();
    w._state.dest.free_in_buffer = w._buffer.size();
  }
  // A failing output is remembered and the rest of the bytes dropped; write() reports it.
  void push(size_t n) {
    if (!_sinkFailure && n > 0) {
      if (Status s = out().put(std::span<const uint8_t>(_buffer.data(), n)); !s) {
        _sinkFailure = s.error();
      }
    }
    // Reset even after a failure, since libjpeg goes on encoding and needs room to write into.
    _state.dest.next_output_byte = _buffer.data();
    _state.dest.free_in_buffer = _buffer.size();
  }
  static boolean onFull(j_compress_ptr cinfo) {
    // The full size is pushed whatever free_in_buffer says, as libjpeg's contract for this
    // callback asks. TRUE means there is room again; FALSE would suspend the compressor.
    of(reinterpret_cast<j_common_ptr>(cinfo)).push(JPEG_BUFFER_BYTES);
    return TRUE;
  }
  static void onTerm(j_compress_ptr cinfo) {
    JpegRowWriter& w = of(reinterpret_cast<j_common_ptr>(cinfo));
    // Only the filled part goes out: with 200000 of the 262144 bytes free, the last 62144 are
    // pushed.
    w.push(w._buffer.size() - w._state.dest.free_in_buffer);
  }

  // TurboJPEG's settings for 4:2:0 with the accurate transform.
  static void begin(JpegRowWriter& w, JSAMPARRAY, JDIMENSION) {
    jpeg_compress_struct& c = w._state.cinfo;
    jpeg_create_compress(&c);
    w._state.created = true;
    c.client_data = &w;
    // The create call clears the structure except for err and client_data, so the destination can
    // only be attached after it.
    c.dest = &w._state.dest;
    c.image_width = static_cast<JDIMENSION>(w.width());
    c.image_height = static_cast<JDIMENSION>(w._imageHeight);
    c.input_components = 4;
    // In memory the pixels are B, G, R, A bytes.
    c.in_color_space = JCS_EXT_BGRX;
    // Reads in_color_space, so that comes first; it also resets quality, transform and sampling,
    // so those are set after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, w._quality, TRUE);
    c.dct_method = JDCT_ISLOW;
    // Fills comp_info anew, sampling factors included, which is why the factors below come after
    // this call.
    jpeg_set_colorspace(&c, JCS_YCbCr);
    // Brightness keeps every sample and the two color components half as many each way: a 100 x 60
    // picture gets 50 x 30 samples for each of them.
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) {
      c.comp_info[i].h_samp_factor = 1;
      c.comp_info[i].v_samp_factor = 1;
    }
    // Calls onInit, which readies the buffer. TRUE has all the tables written, so that the file
    // can be read on its own.
    jpeg_start_compress(&c, TRUE);
  }
  static void rows(JpegRowWriter& w, JSAMPARRAY rows, JDIMENSION n) {
    // The call may take fewer rows than offered, so the rest is offered again. Past image_height
    // it would take none and this loop would not end; the row check in write() prevents that.
    JDIMENSION done = 0;
    while (done < n) done += jpeg_write_scanlines(&w._state.cinfo, rows + done, n - done);
  }
  static void close(JpegRowWriter& w, JSAMPARRAY, JDIMENSION) {
    jpeg_finish_compress(&w._state.cinfo);
  }

  using Step = void (*)(JpegRowWriter&, JSAMPARRAY, JDIMENSION);
  bool guarded(Step step, JSAMPARRAY rows, JDIMENSION n) {
    // setjmp returns 0 when called and 1 when onError jumps back. The step runs beneath this
    // frame, so the jump lands in a call that is still active, and run(), which builds strings and
    // a Status, is never jumped across.
    if (setjmp(_state.jump) != 0) return false;
    step(*this, rows, n);
    return true;
  }
  Status run(Step step, JSAMPARRAY rows, JDIMENSION n) {
    if (!guarded(step, rows, n)) return out().error(_state.message);
    // Looked at only after the step: libjpeg is not told of a failing output, so the step may well
    // have ended normally.
    if (_sinkFailure) return *_sinkFailure;
    return Ok{};
  }

  Status encode(const BitmapData& band) override {
    _rowPointers.resize(static_cast<size_t>(band.height()));
    const auto w = static_cast<size_t>(width());
    // libjpeg only reads the rows it is given.
    auto* pixels = const_cast<uint32_t*>(
        band.pixels().data());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    for (size_t y = 0; y < _rowPointers.size(); ++y) {
      // Rows lie back to back without padding: at a width of 100, row 3 starts 300 pixels, or 1200
      // bytes, into the band.
      _rowPointers[y] = reinterpret_cast<JSAMPROW>(pixels + y * w);
    }
    return run(&JpegRowWriter::rows, _rowPointers.data(),
               static_cast<JDIMENSION>(_rowPointers.size()));
  }
  Status end() override { return run(&JpegRowWriter::close, nullptr, 0); }

  JpegState _state;
  std::vector<uint8_t> _buffer;
  std::vector<JSAMPROW> _rowPointers;
  std::optional<Error> _sinkFailure;
  int _quality = 92;
  int _imageHeight = 0;
};

Result<std::unique_ptr<ImageRowWriter>> make(std::unique_ptr<Output> out, ImageFormat format,
                                             int width, int height, bool transparent,
                                             int jpegQuality) {
  // The format and the size are checked before open(), so a refused request creates no temporary
  // file.
  if (format != ImageFormat::Png && format != ImageFormat::Jpeg) {
    return out->error("only PNG and JPEG pictures are written");
  }
  if (Status size = BitmapData::checkSize(width, height); !size) {
    return out->error(size.error().message);
  }
  if (Status opened = out->open(); !opened) return opened.error();
  if (format == ImageFormat::Png) {
    auto w = std::make_unique<PngRowWriter>(std::move(out), width, height, transparent);
    // A failed start does not pass through failWith(). Returning destroys the writer and with it
    // the Output, whose destructor discards the temporary.
    if (Status s = w->start(); !s) return s.error();
    return std::unique_ptr<ImageRowWriter>(std::move(w));
  }
  auto w = std::make_unique<JpegRowWriter>(std::move(out), width, height);
  if (Status s = w->start(height, jpegQuality); !s) return s.error();
  return std::unique_ptr<ImageRowWriter>(std::move(w));
}

}  // namespace

Result<std::unique_ptr<ImageRowWriter>> ImageRowWriter::open(const std::string& path,
                                                             ImageFormat format, int width,
                                                             int height, bool transparent,
                                                             int jpegQuality, Existing existing) {
  return make(std::make_unique<Output>(path, existing), format, width, height, transparent,
              jpegQuality);
}

Result<std::unique_ptr<ImageRowWriter>> ImageRowWriter::openStandardOutput(ImageFormat format,
                                                                           int width, int height,
                                                                           bool transparent,
                                                                           int jpegQuality) {
  return make(std::make_unique<Output>(), format, width, height, transparent, jpegQuality);
}

}  // namespace vexelon
