// Runs GoogleTest inside the application object, on the offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "TessvaleApplication.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    tessvale::TessvaleApplication app(argc, argv);
    // What the editor remembers between runs goes to a folder of the test run's own, never
    // to the user's settings.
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
