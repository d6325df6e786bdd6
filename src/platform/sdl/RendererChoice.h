#pragma once

#include <string_view>

namespace vexelon {

enum class RendererKind { Software, Accelerated };

// Which of SDL's renderers the window draws with. An OpenGL that is itself software (Mesa's
// llvmpipe, softpipe or swrast, as under Xvfb or in a virtual machine without a GPU) costs far
// more than SDL's own software renderer for the same frames: a thread per core, a copy of
// every frame into a texture and back. So the accelerated renderer is kept only when what
// serves it is a graphics card.
//
// `forced` is the user's word (VEXELON_RENDERER): "software" or "accelerated", in any case;
// anything else leaves the choice to the rest. `driver` is the accelerated renderer's name as
// SDL reports it ("opengl", "opengles2", "software", ...), and `glRenderer` the GL_RENDERER
// string of its OpenGL, empty when it has none or it could not be read.
RendererKind chooseRenderer(std::string_view forced, std::string_view driver,
                            std::string_view glRenderer);

// Whether a GL_RENDERER string names an OpenGL implemented on the processor.
bool isSoftwareOpenGl(std::string_view glRenderer);

}  // namespace vexelon
