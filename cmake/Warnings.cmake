# -Wnull-dereference is left out: at -O3 GCC 12 reports false positives inside libstdc++.
add_library(vexelon_warnings INTERFACE)
target_compile_options(vexelon_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(VEXELON_WERROR)
  target_compile_options(vexelon_warnings INTERFACE -Werror)
endif()

if(VEXELON_SANITIZE)
  # The instrumentation defeats GCC's flow analysis: std::regex and std::function give false
  # "may be used uninitialized" reports there, which the sanitizers themselves would catch.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()
