// Runs GoogleTest inside the application object, on the offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TessvaleApplication.h"

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    tessvale::TessvaleApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
