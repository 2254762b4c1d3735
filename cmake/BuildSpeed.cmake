# A quicker build: the heavy headers (Qt, GoogleTest) precompiled once for all the targets
# that share them, and unity builds that compile a target's sources in a few batches.

# Every kind of precompiled header is made for the first target that asks for it and reused
# by the others, which must share its compile flags: the same Qt modules, or none (GCC warns,
# -Winvalid-pch, and parses the headers itself where a flag differs).
set(TESSVALE_PCH_STD <algorithm> <cstdint> <cstring> <functional> <memory> <optional>
    <stdexcept> <string> <utility> <vector>)
set(TESSVALE_PCH_QT_GUI ${TESSVALE_PCH_STD} <QColor> <QImage> <QString> <QStringList>)
set(TESSVALE_PCH_QT_WIDGETS ${TESSVALE_PCH_QT_GUI} <QApplication> <QComboBox> <QCoreApplication>
    <QDialog> <QFile> <QFileDialog> <QFrame> <QLabel> <QMainWindow> <QMessageBox> <QPainter>
    <QScreen> <QTimer> <QWidget>)
set(TESSVALE_PCH_GTEST ${TESSVALE_PCH_STD} <filesystem> <gtest/gtest.h>)
set(TESSVALE_PCH_QT_GUI_GTEST ${TESSVALE_PCH_GTEST} <QColor> <QImage> <QString> <QStringList>)
# Not QTest: Qt's test library defines QT_TESTCASE_BUILDDIR as each target's own folder, which
# would keep the header from being shared.
set(TESSVALE_PCH_QT_WIDGETS_GTEST ${TESSVALE_PCH_QT_WIDGETS} ${TESSVALE_PCH_GTEST})

# tessvale_precompile_headers(TARGET KIND): KIND is QT_GUI, QT_WIDGETS, GTEST, QT_GUI_GTEST or
# QT_WIDGETS_GTEST.
function(tessvale_precompile_headers target kind)
  get_property(host GLOBAL PROPERTY TESSVALE_PCH_HOST_${kind})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${TESSVALE_PCH_${kind}})
    set_property(GLOBAL PROPERTY TESSVALE_PCH_HOST_${kind} ${target})
  endif()
endfunction()

# ccache caches compiles that use a precompiled header only when told not to worry about the
# macros and time stamps it cannot see through it.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
