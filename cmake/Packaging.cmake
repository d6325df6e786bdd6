# The Debian package: cpack -G DEB in a Release build tree. Its dependencies are the shared
# libraries the program links, as dpkg-shlibdeps finds them, plus the fonts the text is set in.
set(VEXELON_PACKAGE_MAINTAINER "Vexelon developers <support@vexelon.app>"
    CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")

set(CPACK_PACKAGE_NAME vexelon)
set(CPACK_PACKAGE_VENDOR "Vexelon developers")
set(CPACK_PACKAGE_CONTACT "${VEXELON_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vexelon.app")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn photos into triangle art")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexelon scatters points over a photo, joins them into a Delaunay
triangulation and paints every triangle with the colour of the photo
underneath. The result can be reshaped by hand, saved as a full-size picture
or exported as a vector PDF or SVG. A desktop application (SDL2 window, mouse
and touch) and a command-line tool for batch work.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEXELON_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)

include(CPack)
