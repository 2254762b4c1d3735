# A quicker build: the heavy headers (Qt, GoogleTest) precompiled once for all the targets
# that share them, and unity builds that compile a target's sources in a few batches.

# Every kind of precompiled header is made once, by a target of its own that compiles nothing
# else, and reused by the targets that ask for it. They share its compile flags: the same Qt
# modules, or none. A macro given on the command line when the header is made must have the
# same value wherever it is used (GCC warns, -Winvalid-pch, and parses the headers itself),
# which is why the targets' own macros, such as Qt's test folder QT_TESTCASE_BUILDDIR, stay out.
# The same holds for position-independent code: Qt Core asks -fPIC of everything that links it,
# a target without Qt is built as GCC's default PIE, and a header made one way is refused by a
# target built the other (-Winvalid-pch again). Hosts and users are all built with -fPIC, so a
# test on the document (Qt Core) and one on the map (no Qt) share one header.
set(TESSVALE_PCH_STD <algorithm> <cstdint> <cstring> <functional> <memory> <optional>
    <stdexcept> <string> <utility> <vector>)
set(TESSVALE_PCH_QT_GUI ${TESSVALE_PCH_STD} <QColor> <QImage> <QString> <QStringList>)
set(TESSVALE_PCH_QT_WIDGETS ${TESSVALE_PCH_QT_GUI} <QApplication> <QComboBox> <QCoreApplication>
    <QDialog> <QFile> <QFileDialog> <QFrame> <QLabel> <QMainWindow> <QMessageBox> <QPainter>
    <QScreen> <QTimer> <QWidget>)
set(TESSVALE_PCH_GTEST ${TESSVALE_PCH_STD} <filesystem> <gtest/gtest.h>)
set(TESSVALE_PCH_QT_GUI_GTEST ${TESSVALE_PCH_GTEST} <QColor> <QImage> <QString> <QStringList>)
set(TESSVALE_PCH_QT_WIDGETS_GTEST ${TESSVALE_PCH_QT_WIDGETS} ${TESSVALE_PCH_GTEST})
# The libraries whose headers and flags each kind needs.
set(TESSVALE_PCH_LIBRARIES_QT_GUI Qt6::Gui)
set(TESSVALE_PCH_LIBRARIES_QT_WIDGETS Qt6::Widgets)
set(TESSVALE_PCH_LIBRARIES_GTEST GTest::gtest)
set(TESSVALE_PCH_LIBRARIES_QT_GUI_GTEST Qt6::Gui GTest::gtest)
set(TESSVALE_PCH_LIBRARIES_QT_WIDGETS_GTEST Qt6::Widgets GTest::gtest)

# tessvale_precompile_headers(TARGET KIND): KIND is QT_GUI, QT_WIDGETS, GTEST, QT_GUI_GTEST or
# QT_WIDGETS_GTEST.
function(tessvale_precompile_headers target kind)
  string(TOLOWER tessvale_pch_${kind} host)
  if(NOT TARGET ${host})
    # Made in the folder of its first user, so it has that folder's compile definitions
    # (the tests' fixture folder), which all its users share.
    add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderHost.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${host} PRIVATE ${TESSVALE_PCH_LIBRARIES_${kind}})
    target_precompile_headers(${host} PRIVATE ${TESSVALE_PCH_${kind}})
    target_compile_options(${host} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
  target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})
  # Once the folder is read, as its sources' own options are set after this call (the target's
  # name is put in now: a deferred call's arguments are evaluated when it runs).
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL tessvale_skip_pch_for_own_optimisation [[${target}]])")
endfunction()

# A source with an optimisation level of its own (the picture's drawing loop at -O3) does not
# define __NO_INLINE__ as a header made at -O0 does (the sanitize flavour), and GCC refuses the
# header. Such a source reads its headers itself.
function(tessvale_skip_pch_for_own_optimisation target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(options MATCHES "(^|;)-O")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# ccache caches compiles that use a precompiled header only when told not to worry about the
# macros and time stamps it cannot see through it.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
