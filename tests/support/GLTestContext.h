#pragma once

#include <QOpenGLContext>
#include <QOffscreenSurface>
#include <gtest/gtest.h>

// The shared OpenGL context of a GL test executable. It asks Qt for the default surface format,
// which on Mesa gives a compatibility context, and refuses to run on anything older than 4.3.
class GLTestContext
{
public:
    static QOpenGLContext* context();
    static QOffscreenSurface* surface();
    static void makeCurrent();
    // Puts the state that passes commonly change back to OpenGL's defaults, so tests of one
    // executable, which share the context, do not see each other's leftovers.
    static void resetState();
    // Fails the current test when an OpenGL error is pending; returns the error code.
    static unsigned int checkNoError(const char* step);
};

class GLTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;
};

#define EXPECT_NO_GL_ERROR(step) EXPECT_EQ(0u, GLTestContext::checkNoError(step)) << step
