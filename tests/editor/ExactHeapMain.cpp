// Runs GoogleTest inside the application object, as GuiTestMain does, with glibc's cache of
// freed blocks per thread turned off: mallinfo2() then counts exactly the blocks in use. glibc
// reads the setting only as a program starts, so the program starts itself again with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TessvaleApplication.h"

int main(int argc, char** argv) {
    constexpr const char* kNoThreadCache = "glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, kNoThreadCache) == nullptr) {
        const std::string value =
            tunables != nullptr ? std::string(tunables) + ":" + kNoThreadCache : kNoThreadCache;
        ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("execv /proc/self/exe");
        return 1;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    tessvale::TessvaleApplication app(argc, argv);
    // The editor's settings and the file dialog's own (its folder, its history, its side
    // bar) in a folder of this run's own: ctest runs each test of this program beside others,
    // and a file another test rewrites meanwhile would be read in again here, mid-count.
    const QTemporaryDir settings;
    if (!settings.isValid()) {
        return 1;
    }
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(format, scope, settings.path());
        }
    }
    return RUN_ALL_TESTS();
}
