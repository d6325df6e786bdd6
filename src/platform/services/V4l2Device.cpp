/*
 * Drives a V4L2 capture node from discovery to decoded pictures. list probes the nodes, open
 * yields an owning object, and start negotiates a format, maps the driver's buffers, queues them
 * and turns the stream on. From then on each buffer circulates: the driver fills it, readFrame
 * dequeues it, converts the newest one and queues it again. The descriptor, the mappings and the
 * streaming flag belong to one object at a time, and stop and close release them in the reverse
 * order of their setup.
 */
#include "platform/services/V4l2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>

#include "platform/raster/JpegDecoder.h"
#include "platform/services/YuyvToArgb.h"

namespace vexelon {

namespace {

// Repeats a call that a signal interrupted; on any other failure errno is left for the caller to
// read.
int xioctl(int fd, unsigned long request, void* arg) {
  int rc = 0;
  do {
    rc = ::ioctl(fd, request, arg);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

// Takes the error number as an argument because callers often clean up first, and that cleanup can
// change errno.
std::string failure(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// The number N of a name "videoN", or -1.
long videoNumber(const std::string& name) {
  constexpr std::string_view PREFIX = "video";
  if (name.size() <= PREFIX.size() || name.compare(0, PREFIX.size(), PREFIX) != 0) return -1;
  long n = 0;
  for (size_t i = PREFIX.size(); i < name.size(); ++i) {
    // The bound is tested before multiplying, so n never exceeds 10,000,009 and cannot overflow
    // even a 32-bit long. "video10" gives 10; "video1a" gives -1.
    if (name[i] < '0' || name[i] > '9' || n > 1'000'000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// What the node itself can do (device_caps), not the whole driver behind it.
bool capturesByStreaming(const v4l2_capability& cap) {
  // A driver can own several nodes, one for pictures and another for metadata only; the combined
  // capabilities would make both look like cameras. Drivers that don't fill device_caps are judged
  // by the combined set.
  const uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0 && (caps & V4L2_CAP_STREAMING) != 0;
}

std::string cardName(const v4l2_capability& cap) {
  const char* card = reinterpret_cast<const char*>(cap.card);
  // The length is capped at the field's size, in case the name fills it without a terminator.
  return {card, ::strnlen(card, sizeof cap.card)};
}

CameraFormat::Pixels pixelsOf(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return CameraFormat::Pixels::Mjpeg;
    case V4L2_PIX_FMT_YUYV:
      return CameraFormat::Pixels::Yuyv;
    default:
      return CameraFormat::Pixels::Other;
  }
}

// The largest size within the limit on a min + k · step ladder; min when even that is larger.
int largestStep(uint32_t min, uint32_t max, uint32_t step, int limit) {
  const uint32_t top = std::min<uint32_t>(max, static_cast<uint32_t>(limit));
  // Also keeps a step of 0 from reaching the division.
  if (top < min || step == 0) return static_cast<int>(min);
  // With min 48, step 32 and limit 1280, (1280 - 48) / 32 is 38 whole steps, giving 48 + 1216 =
  // 1264.
  return static_cast<int>(min + (top - min) / step * step);
}

}  // namespace

// Leaves the source with no descriptor, no buffers and not streaming, so that its destructor
// releases nothing the new object now owns. The mappings keep their addresses, so a running stream
// goes on undisturbed.
V4l2Device::V4l2Device(V4l2Device&& other) noexcept
    : _fd(std::exchange(other._fd, -1)),
      _path(std::move(other._path)),
      _format(other._format),
      _bytesPerLine(other._bytesPerLine),
      _buffers(std::move(other._buffers)),
      _streaming(std::exchange(other._streaming, false)),
      _badFrames(other._badFrames) {
  other._buffers.clear();
}

V4l2Device& V4l2Device::operator=(V4l2Device&& other) noexcept {
  if (this != &other) {
    // What this object held is released first; assigning an empty V4l2Device is therefore a way to
    // switch a camera off. The self-check above keeps a self-move from closing the device.
    close();
    _fd = std::exchange(other._fd, -1);
    _path = std::move(other._path);
    _format = other._format;
    _bytesPerLine = other._bytesPerLine;
    _buffers = std::move(other._buffers);
    other._buffers.clear();
    _streaming = std::exchange(other._streaming, false);
    _badFrames = other._badFrames;
  }
  return *this;
}

V4l2Device::~V4l2Device() {
  close();
}

void V4l2Device::close() {
  // Must precede closing the descriptor, since turning the stream off and freeing the buffers are
  // calls on it. Repeating close does nothing, as _fd is then -1.
  stop();
  if (_fd >= 0) ::close(_fd);
  _fd = -1;
}

std::vector<CameraDevice> V4l2Device::list(const std::string& folder) {
  std::vector<std::pair<long, CameraDevice>> found;
  std::error_code ec;
  // A folder that cannot be read, or an error halfway, ends the walk without failing: the result
  // holds what was found until then.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const long number = videoNumber(name);
    if (number < 0) continue;
    const std::string path = it->path().string();
    struct stat st {};
    // Checked before opening, because merely opening some kinds of file has effects. stat follows
    // links, so a link to a character device counts.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM) found.push_back({number, {path, "", true}});
      continue;
    }
    v4l2_capability cap{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0 && capturesByStreaming(cap)) {
      found.push_back({number, {path, cardName(cap), false}});
    }
    ::close(fd);
  }
  // Sorts by number rather than by text, which would put video10 before video2. This is also the
  // order in which V4l2Camera tries the devices.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CameraDevice> devices;
  devices.reserve(found.size());
  for (auto& [number, device] : found) devices.push_back(std::move(device));
  return devices;
}

Result<V4l2Device> V4l2Device::open(const std::string& path, bool* denied) {
  if (denied != nullptr) *denied = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return makeError(failure("cannot open", path, errno));
  if (!S_ISCHR(st.st_mode)) return makeError(path + " is not a video device");
  // Non-blocking, so that a frame is only ever taken when it is there.
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (denied != nullptr) *denied = err == EACCES || err == EPERM;
    return makeError(failure("cannot open", path, err));
  }
  V4l2Device device;
  // From here the object owns the descriptor, so the error returns below close it through the
  // destructor.
  device._fd = fd;
  device._path = path;
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) != 0) {
    return makeError(path + " is not a video device (" + std::strerror(errno) + ")");
  }
  if (!capturesByStreaming(cap)) return makeError(path + " does not capture video");
  return device;
}

std::vector<CameraFormat> V4l2Device::offeredFormats() const {
  std::vector<CameraFormat> offered;
  v4l2_fmtdesc desc{};
  desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The driver is asked for index 0, 1, 2 and so on until the call fails, which is how V4L2 marks
  // the end of a list.
  for (desc.index = 0; xioctl(_fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
    const CameraFormat::Pixels pixels = pixelsOf(desc.pixelformat);
    if (pixels == CameraFormat::Pixels::Other) continue;
    // Remembers the count, to tell after the inner loop whether this format brought any size.
    const size_t before = offered.size();
    v4l2_frmsizeenum size{};
    size.pixel_format = desc.pixelformat;
    for (size.index = 0; xioctl(_fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        offered.push_back({pixels, static_cast<int>(size.discrete.width),
                           static_cast<int>(size.discrete.height)});
        continue;
      }
      const v4l2_frmsize_stepwise& s = size.stepwise;
      offered.push_back(
          {pixels, largestStep(s.min_width, s.max_width, s.step_width, CAMERA_MAX_WIDTH),
           largestStep(s.min_height, s.max_height, s.step_height, CAMERA_MAX_HEIGHT)});
      break;  // a range is described by its first entry alone
    }
    // A driver that lists no sizes takes the largest we want and says what it made of it.
    if (offered.size() == before) offered.push_back({pixels, CAMERA_MAX_WIDTH, CAMERA_MAX_HEIGHT});
  }
  return offered;
}

// The order matters: the format decides how large the buffers are, so it is set before they are
// requested, and they are queued before the stream starts so that the driver has somewhere to
// write. Calling it while streaming changes nothing and succeeds.
Status V4l2Device::start() {
  if (_fd < 0) return makeError("the camera is not open");
  if (_streaming) return Ok{};
  const std::vector<CameraFormat> offered = offeredFormats();
  const std::optional<CameraFormat> chosen = chooseCameraFormat(offered);
  if (!chosen) return makeError(_path + " offers neither MJPEG nor YUYV pictures");

  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = static_cast<uint32_t>(chosen->width);
  fmt.fmt.pix.height = static_cast<uint32_t>(chosen->height);
  fmt.fmt.pix.pixelformat =
      chosen->pixels == CameraFormat::Pixels::Mjpeg ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV;
  fmt.fmt.pix.field = V4L2_FIELD_NONE;
  if (xioctl(_fd, VIDIOC_S_FMT, &fmt) != 0) {
    return makeError(failure("cannot set the picture format of", _path, errno));
  }
  // The driver may have changed any of it.
  _format = {pixelsOf(fmt.fmt.pix.pixelformat), static_cast<int>(fmt.fmt.pix.width),
             static_cast<int>(fmt.fmt.pix.height)};
  // S_FMT can succeed with a format other than the one asked for, so the driver's answer is
  // checked before frames are decoded by it.
  if (_format.pixels == CameraFormat::Pixels::Other || _format.width < 1 || _format.height < 1) {
    return makeError(_path + " would not send MJPEG or YUYV pictures");
  }
  // YUYV takes two bytes a pixel, so a row of 640 pixels needs at least 1280. Drivers may pad rows
  // to more, which is kept; a reported 0 becomes the unpadded length.
  _bytesPerLine =
      std::max<size_t>(fmt.fmt.pix.bytesperline, static_cast<size_t>(_format.width) * 2);
  if (Status mapped = mapBuffers(); !mapped) return mapped;
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (xioctl(_fd, VIDIOC_STREAMON, &type) != 0) {
    const int err = errno;
    unmapBuffers();
    return makeError(failure("cannot start", _path, err));
  }
  _streaming = true;
  _badFrames = 0;
  return Ok{};
}

Status V4l2Device::mapBuffers() {
  v4l2_requestbuffers req{};
  req.count = BUFFER_COUNT;
  req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  req.memory = V4L2_MEMORY_MMAP;
  if (xioctl(_fd, VIDIOC_REQBUFS, &req) != 0) {
    return makeError(failure("cannot get frame buffers from", _path, errno));
  }
  if (req.count == 0) return makeError(_path + " gave no frame buffers");
  // Uses the count the driver granted, which may differ from BUFFER_COUNT. A buffer's place in
  // _buffers equals its V4L2 index, and readFrame relies on that.
  for (uint32_t i = 0; i < req.count; ++i) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = i;
    if (xioctl(_fd, VIDIOC_QUERYBUF, &buf) != 0) {
      const int err = errno;
      unmapBuffers();
      return makeError(failure("cannot get frame buffers from", _path, err));
    }
    void* start =
        ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, _fd, buf.m.offset);
    if (start == MAP_FAILED) {
      const int err = errno;
      unmapBuffers();
      return makeError(failure("cannot map the frame buffers of", _path, err));
    }
    // Recorded before queueing, so that unmapBuffers also releases this mapping if the next call
    // fails.
    _buffers.push_back({start, buf.length});
    if (xioctl(_fd, VIDIOC_QBUF, &buf) != 0) {
      const int err = errno;
      unmapBuffers();
      return makeError(failure("cannot queue the frame buffers of", _path, err));
    }
  }
  return Ok{};
}

void V4l2Device::unmapBuffers() {
  // Unmapping comes first because a driver may refuse to free buffers that are still mapped. The
  // request for 0 buffers then frees them, so that a later start can set a format again.
  for (const Buffer& b : _buffers) ::munmap(b.start, b.length);
  _buffers.clear();
  if (_fd >= 0) {
    v4l2_requestbuffers req{};
    req.count = 0;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    xioctl(_fd, VIDIOC_REQBUFS, &req);
  }
}

// Can be called in any state: without a stream or buffers it does nothing.
void V4l2Device::stop() {
  if (_streaming) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    xioctl(_fd, VIDIOC_STREAMOFF, &type);
    _streaming = false;
  }
  if (!_buffers.empty()) unmapBuffers();
}

Result<bool> V4l2Device::readFrame(BitmapData& out) {
  if (!_streaming) return makeError("the camera is not streaming");
  pollfd p{_fd, POLLIN, 0};
  const int ready = ::poll(&p, 1, 0);
  if (ready < 0 && errno != EINTR) return makeError(failure("cannot wait for", _path, errno));
  // A negative value here means a signal interrupted the call; it counts as no frame yet, and the
  // next call looks again.
  if (ready <= 0) return false;
  // When an error comes together with a readable frame, the frame is still taken first.
  if ((p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0) {
    return makeError(_path + " stopped sending pictures");
  }
  // Take every frame that is waiting and keep the newest: the preview shows the present.
  v4l2_buffer newest{};
  bool have = false;
  for (;;) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    if (xioctl(_fd, VIDIOC_DQBUF, &buf) != 0) {
      // The descriptor is non-blocking, so EAGAIN means the queue is empty: the normal way out of
      // this loop.
      if (errno == EAGAIN) break;
      const int err = errno;
      if (have) xioctl(_fd, VIDIOC_QBUF, &newest);
      return makeError(failure("lost", _path, err));
    }
    // The older frame goes back to the driver before the newer replaces it. With buffers 0, 1 and
    // 2 waiting, 0 and 1 are queued again unread and only 2 is kept, so the driver is not starved
    // of buffers.
    if (have && xioctl(_fd, VIDIOC_QBUF, &newest) != 0) {
      return makeError(failure("lost", _path, errno));
    }
    newest = buf;
    have = true;
  }
  if (!have) return false;
  bool good = false;
  if (newest.index < _buffers.size() && (newest.flags & V4L2_BUF_FLAG_ERROR) == 0) {
    const Buffer& b = _buffers[newest.index];
    // Some drivers leave bytesused at 0, which is read as a full buffer; the minimum keeps the
    // span inside the mapping.
    const size_t used =
        newest.bytesused != 0 ? std::min<size_t>(newest.bytesused, b.length) : b.length;
    const std::span<const uint8_t> bytes(static_cast<const uint8_t*>(b.start), used);
    if (_format.pixels == CameraFormat::Pixels::Mjpeg) {
      Result<BitmapData> decoded = jpeg::decode(bytes);
      good = decoded.ok();
      if (good) out = std::move(decoded).value();
    } else {
      good = yuyvToArgb(bytes, _format.width, _format.height, _bytesPerLine, out).ok();
    }
  }
  // Queued again only after the conversion, since the driver may overwrite the buffer as soon as
  // it has it back. Broken frames go back too, or the stream would run out of buffers.
  if (xioctl(_fd, VIDIOC_QBUF, &newest) != 0) return makeError(failure("lost", _path, errno));
  if (good) {
    _badFrames = 0;
    return true;
  }
  // Any good frame resets the count, so 30 bad frames in a row are passed over and the 31st is an
  // error.
  if (++_badFrames > MAX_BAD_FRAMES)
    return makeError(_path + " sends pictures that cannot be read");
  return false;
}

}  // namespace vexelon
