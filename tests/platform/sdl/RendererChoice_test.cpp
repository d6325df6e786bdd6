#include "platform/sdl/RendererChoice.h"

#include <gtest/gtest.h>

namespace vexelon {
namespace {

TEST(WindowRendererChoice, SoftwareWhereTheOnlyOpenGlIsSoftwareOrTheUserSaysSo) {
  using enum RendererKind;
  struct Case {
    const char* forced;
    const char* driver;
    const char* gl;
    RendererKind want;
  };
  const Case cases[] = {
      // Graphics cards.
      {"", "opengl", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Accelerated},
      {"", "opengl", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)",
       Accelerated},
      {"", "opengl", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", Accelerated},
      {"", "opengles2", "Mali-G52", Accelerated},
      // A virtual machine's card passes the host's GPU through.
      {"", "opengl", "SVGA3D; build: RELEASE;  LLVM;", Accelerated},
      {"", "opengl", "virgl (NVIDIA GeForce RTX 3070)", Accelerated},
      // Renderers that are not OpenGL, or whose OpenGL could not be asked.
      {"", "direct3d11", "", Accelerated},
      {"", "metal", "", Accelerated},
      {"", "opengl", "", Accelerated},
      // OpenGL on the processor: Xvfb, virtual machines without a GPU.
      {"", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", Software},
      {"", "opengles2", "llvmpipe (LLVM 15.0.6, 256 bits)", Software},
      {"", "opengl", "softpipe", Software},
      {"", "opengl", "Software Rasterizer", Software},
      {"", "opengl", "Gallium 0.4 on swrast", Software},
      {"", "opengl", "Apple Software Renderer", Software},
      {"", "opengl", "D3D12 (Microsoft Basic Render Driver)", Software},
      // No accelerated renderer at all.
      {"", "software", "", Software},
      {"", "", "", Software},
      // The user's word, in any case, wins; other words leave the choice as it was.
      {"software", "opengl", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", Software},
      {"SOFTWARE", "direct3d11", "", Software},
      {"accelerated", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", Accelerated},
      {"Accelerated", "opengl", "softpipe", Accelerated},
      {"gpu", "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", Software},
      {"gpu", "opengl", "Mali-G52", Accelerated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseRenderer(c.forced, c.driver, c.gl), c.want)
        << "forced '" << c.forced << "', driver '" << c.driver << "', GL '" << c.gl << "'";
  }
}

}  // namespace
}  // namespace vexelon
