# The Debian package: both programs, the desktop entry, the AppStream metainfo, the icons, the
# MIME type, the manual pages, the copyright and the changelog, made by CPack from an
# installed build (scripts/package).

# /usr/share/doc/tessvale: the copyright in Debian's machine-readable form, and NEWS.md as
# the changelog of a native package (changelog.gz, compressed as dh_compress does).
set(docDir ${CMAKE_INSTALL_DATADIR}/doc/tessvale)
configure_file(${PROJECT_SOURCE_DIR}/resources/copyright.in copyright @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${docDir})
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND awk -v package=tessvale -v maintainer=${TESSVALE_CONTACT}
          -f ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.awk ${PROJECT_SOURCE_DIR}/NEWS.md
          > changelog
  COMMAND gzip -9 -n -f changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/debian-changelog.awk
  VERBATIM)
add_custom_target(tessvale-changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${docDir})

# Stripped as dh_strip strips: no symbols, and none of the compiler's notes either.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program tessvale tessvale-export)
      execute_process(
        COMMAND ${CMAKE_STRIP} --strip-unneeded --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessvale")
# The maintainer is chosen when the package is made, from the packager's DEBFULLNAME and
# DEBEMAIL (PackageMaintainer.cmake).
set(CPACK_PACKAGE_CONTACT "${TESSVALE_CONTACT}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageMaintainer.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the cell grid of .gat map files")
# The summary is the first line of the description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tessvale shows the cell grid of a .gat map as a picture, open cells in one
colour and barriers in another, 1 to 5 pixels a cell. Paint cells open or
barrier with a square brush, take strokes back with undo and redo, save the
map back with everything you did not paint exactly as it was, and export the
picture as a BMP or JPEG file. Maps open from the command line, a file
manager or a drop on the window.
.
The package also holds tessvale-export, which writes the pictures of many
maps at once from the command line (PNG, BMP or JPEG, any zoom and colours)
without a display, and prints what each map holds for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# tessvale_1.0.1.0_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, found by dpkg-shlibdeps. Qt's xcb and offscreen platform
# plugins come with libqt6gui6, which that finds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
