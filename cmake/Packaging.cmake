# The Debian package: both programs, the desktop entry, the icons, the MIME type and the
# manual page, made by CPack from an installed build (scripts/package).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessvale")
set(CPACK_PACKAGE_CONTACT "Tessvale developers <tessvale@localhost>")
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
