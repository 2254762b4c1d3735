# A quicker build: the heavy headers (Qt, GoogleTest) precompiled once for all the targets
# that share them, and unity builds that compile a target's sources in a few batches.

# Every kind of precompiled header is made once, by a target of its own that compiles nothing
# else, and reused by the targets that ask for it. They share its compile flags: the same Qt
# modules, or none. A macro given on the command line when the header is made must have the
# same value wherever it is used (GCC warns, -Winvalid-pch, and parses the headers itself),
# which is why the targets' own macros, such as Qt's test folder QT_TESTCASE_BUILDDIR, stay out.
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
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# ccache caches compiles that use a precompiled header only when told not to worry about the
# macros and time stamps it cannot see through it.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
