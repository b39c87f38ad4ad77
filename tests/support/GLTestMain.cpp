// Entry of the OpenGL test executables: a widget application on the X server (Xvfb in CI) and one
// OpenGL context made current on an offscreen surface for the whole run. Listing the tests needs
// neither, so ctest can list them on a machine without a display.
#include "support/GLTestContext.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    ::testing::AddGlobalTestEnvironment(new GLTestEnvironment);
    return RUN_ALL_TESTS();
}
