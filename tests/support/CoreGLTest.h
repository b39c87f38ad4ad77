#pragma once

#include "core/Tavrin.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>
#include <memory>

// Fixture of GL tests that work on a fresh core object on the shared context, with the embedded
// shaders as shader root.
class CoreGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLTestContext::makeCurrent();
        GLTestContext::resetState();
        core = std::make_unique<Tavrin>(GLTestContext::context());
        core->initializeGL();
        core->setShaderPath(":/shaders");
    }

    std::unique_ptr<Tavrin> core;
};
