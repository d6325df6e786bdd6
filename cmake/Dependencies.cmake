# Every library here comes from Debian packages that scripts/setup installs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# libjpeg's own interface, for JPEG files written a band of rows at a time.
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
# libharu ships no pkg-config file.
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
if(VEXELON_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEXELON_BENCH)
  find_package(benchmark REQUIRED)
endif()

# What --version names: the libraries as this build found them.
file(STRINGS ${HPDF_INCLUDE_DIR}/hpdf_version.h HPDF_VERSION_LINE
     REGEX "^#define HPDF_VERSION_TEXT \"[^\"]+\"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" HPDF_VERSION "${HPDF_VERSION_LINE}")
set(VEXELON_LIBRARY_VERSIONS
    "libjpeg-turbo ${TURBOJPEG_VERSION}, libpng ${PNG_VERSION_STRING}, libheif ${LIBHEIF_VERSION}, libwebp ${LIBWEBP_libwebp_VERSION}, cairo ${CAIRO_VERSION}, pango ${PANGOCAIRO_VERSION}, librsvg ${RSVG_VERSION}, SDL2 ${SDL2_VERSION}, libharu ${HPDF_VERSION}, libzip ${LIBZIP_VERSION}, CLI11 ${CLI11_VERSION}, nlohmann-json ${nlohmann_json_VERSION}")
