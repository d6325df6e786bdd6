#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Result.h"
#include "platform/raster/BitmapData.h"
#include "platform/services/CameraFormat.h"

namespace vexelon {

// A video capture device found among the video nodes.
struct CameraDevice {
  std::string path;
  std::string name;     // what the driver calls it; empty when it could not be opened
  bool denied = false;  // the user lacks the rights to open it
};

// A V4L2 capture device streaming into memory-mapped buffers, through the kernel's own
// interface (linux/videodev2.h), with no library between.
class V4l2Device {
 public:
  static constexpr unsigned BUFFER_COUNT = 4;
  // Frames in a row that cannot be read before the device is given up on; a camera may send
  // a broken frame or two while it starts.
  static constexpr int MAX_BAD_FRAMES = 30;

  V4l2Device() = default;
  V4l2Device(V4l2Device&& other) noexcept;
  V4l2Device& operator=(V4l2Device&& other) noexcept;
  V4l2Device(const V4l2Device&) = delete;
  V4l2Device& operator=(const V4l2Device&) = delete;
  ~V4l2Device();

  // The character devices named video<N> in `folder` that capture video by streaming, in
  // the order of N. Other files are passed over unopened. A device the user may not open
  // is listed as denied: it may well be a camera, and the user can grant the rights.
  static std::vector<CameraDevice> list(const std::string& folder = "/dev");

  // Opens a capture device. When it fails for lack of rights, *denied is set.
  static Result<V4l2Device> open(const std::string& path, bool* denied = nullptr);

  // Chooses the format (chooseCameraFormat), maps the buffers and starts streaming.
  Status start();
  // Stops streaming and releases the buffers; the device stays open.
  void stop();
  bool streaming() const { return _streaming; }
  const CameraFormat& format() const { return _format; }

  // Converts the next frame into `out` when one is ready; false when none is, never waiting.
  // Broken frames are skipped; an error means the device stopped working.
  Result<bool> readFrame(BitmapData& out);

 private:
  struct Buffer {
    void* start = nullptr;
    size_t length = 0;
  };

  std::vector<CameraFormat> offeredFormats() const;
  Status mapBuffers();
  void unmapBuffers();
  void close();

  int _fd = -1;
  std::string _path;
  CameraFormat _format;
  size_t _bytesPerLine = 0;
  std::vector<Buffer> _buffers;
  bool _streaming = false;
  int _badFrames = 0;
};

}  // namespace vexelon
