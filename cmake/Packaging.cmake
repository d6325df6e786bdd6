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

# The licence and the release history, where a Debian system looks for them: the copyright file
# in the machine-readable format, with LICENSE as its text, and the changelog gzipped.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VEXELON_LICENSE_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${VEXELON_LICENSE_TEXT}")
set(VEXELON_COPYRIGHT_HOLDER "${CMAKE_MATCH_1}")
# A copyright file's licence text is indented by one space, its empty lines made " .".
string(REGEX REPLACE "^MIT License\n\n" "" VEXELON_LICENSE_BODY "${VEXELON_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" VEXELON_LICENSE_BODY "${VEXELON_LICENSE_BODY}")
string(REPLACE "\n\n" "\n.\n" VEXELON_LICENSE_BODY "${VEXELON_LICENSE_BODY}")
string(REPLACE "\n" "\n " VEXELON_LICENSE_BODY "${VEXELON_LICENSE_BODY}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: vexelon\n"
     "Source: ${CPACK_PACKAGE_HOMEPAGE_URL}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${VEXELON_COPYRIGHT_HOLDER}\n"
     "License: Expat\n"
     " ${VEXELON_LICENSE_BODY}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(changelog ${PROJECT_BINARY_DIR}/changelog)
add_custom_command(
  OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/changelog ${changelog}
  COMMAND gzip -n -9 -f ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/changelog
  COMMENT "Compressing the changelog")
add_custom_target(vexelon-changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
