/*
 * Tests finding and opening cameras in a scratch folder that takes the place of /dev. It holds
 * plain files, a folder, a link and, where the process may make them, null-device nodes. Listing,
 * opening and the camera object are each held to the same entries, and the permission case runs in
 * a forked child that reports through its exit status.
 */
#include "platform/services/V4l2Device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/services/PermissionStatus.h"
#include "platform/services/V4l2Camera.h"
#include "support/ScratchDir.h"

namespace vexelon::testing {
namespace {

namespace fs = std::filesystem;

class CameraDeviceTest : public ScratchDirTest {
 protected:
  fs::path devices() const { return _dir / "dev"; }

  // A character device with the numbers of /dev/null: a device, but no camera.
  bool makeNullNode(const std::string& name, mode_t mode) {
    // Making a device node needs privileges, so false is an ordinary result: callers skip, leave
    // out a path or carry on.
    return ::mknod((devices() / name).c_str(), S_IFCHR | mode, ::makedev(1, 3)) == 0;
  }

  void SetUp() override {
    ScratchDirTest::SetUp();
    fs::create_directories(devices() / "video1");
    // video0 has a camera's name but the wrong file type; the others only come close to one.
    for (const char* name : {"video0", "videos.txt", "video", "video2x", "radio0"}) {
      std::ofstream(devices() / name) << "not a device";
    }
    fs::create_symlink(devices() / "video0", devices() / "video7");
  }
};

TEST_F(CameraDeviceTest, FilesThatAreNotCaptureDevicesAreNotCameras) {
  // Where nodes cannot be made, the plain files are still passed over.
  makeNullNode("video3", 0666);
  makeNullNode("video12", 0666);
  EXPECT_TRUE(V4l2Device::list(devices().string()).empty());
  EXPECT_TRUE(V4l2Device::list((_dir / "no-such-folder").string()).empty());

  V4l2Camera camera(devices().string());
  EXPECT_FALSE(camera.isSupported());
  EXPECT_EQ(camera.permissionStatus(), PermissionStatus::DENIED);
  std::vector<std::string> errors;
  camera.onError = [&](const std::string& message) { errors.push_back(message); };
  camera.launch(CameraCapture::IMAGE);
  EXPECT_TRUE(errors.empty()) << "answers come from poll()";
  camera.poll();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(camera.live());
  EXPECT_EQ(camera.grabFrame(), nullptr);
}

TEST_F(CameraDeviceTest, OpeningSomethingElseFailsCleanly) {
  std::vector<std::string> paths = {(devices() / "video0").string(),
                                    (devices() / "video1").string(),
                                    (devices() / "video9").string(), "/dev/null"};
  if (makeNullNode("video3", 0666)) paths.push_back((devices() / "video3").string());
  for (const std::string& path : paths) {
    // Starts as the opposite of the expected value, so the check below proves that open() set it.
    bool denied = true;
    Result<V4l2Device> device = V4l2Device::open(path, &denied);
    ASSERT_FALSE(device.ok()) << path;
    EXPECT_NE(device.error().message.find(path), std::string::npos) << device.error().message;
    EXPECT_FALSE(denied) << path;
  }
  // A device that was not opened has to answer with errors.
  V4l2Device closed;
  EXPECT_FALSE(closed.start().ok());
  BitmapData frame;
  EXPECT_FALSE(closed.readFrame(frame).ok());
}

// Tests run as root, whom file rights do not bind; a child that has given up root meets a
// node it may not open, as a user outside the "video" group would.
TEST_F(CameraDeviceTest, ANodeTheUserMayNotOpenIsACameraWithPermissionDenied) {
  if (!makeNullNode("video4", 0600)) GTEST_SKIP() << "cannot make device nodes here";
  const std::string node = (devices() / "video4").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group goes first, because after setuid the process may no longer change it. 100 lies
    // outside the failure bits, whose sum is at most 7.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    if (::geteuid() == 0) ::_exit(100);
    // Assertions in the child would not reach the parent, so failures are gathered as bits: 5
    // would mean listing and status. Leaving by _exit also skips the fixture's tear-down, which
    // belongs to the parent.
    int failed = 0;
    const std::vector<CameraDevice> found = V4l2Device::list(devices().string());
    // The forbidden node is still listed, marked as denied, so the user can be told that a camera
    // exists.
    if (found.size() != 1 || found[0].path != node || !found[0].denied) failed |= 1;
    bool denied = false;
    if (V4l2Device::open(node, &denied).ok() || !denied) failed |= 2;
    V4l2Camera camera(devices().string());
    if (!camera.isSupported() || camera.permissionStatus() != PermissionStatus::DENIED) {
      failed |= 4;
    }
    ::_exit(failed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: listing, 2: opening, 4: the camera's status";
}

}  // namespace
}  // namespace vexelon::testing
