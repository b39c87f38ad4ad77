#pragma once

// Fixture of the volume and territory view tests: a 64 x 64 core, a synthetic 32^3 volume with a
// bright cube, float frame buffers, programs from files written by the test, and a snapshot of
// the GL state a view must leave alone when it draws nothing.
#include "support/CoreGLTest.h"
#include "support/PixelReadback.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QMatrix4x4>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QTemporaryDir>
#include <QVector3D>
#include <QVector4D>
#include <array>
#include <vector>

#ifndef GL_ALPHA32F_ARB
#define GL_ALPHA32F_ARB 0x8816
#endif

class VolumeViewGLFixture : public CoreGLTest
{
protected:
    static constexpr int size = 64;
    static constexpr int grid = 32;
    // The bright cube covers voxels cubeFirst to cubeLast in every direction.
    static constexpr int cubeFirst = 12;
    static constexpr int cubeLast = 19;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(size, size);
        core->gl43()->glViewport(0, 0, size, size);
    }

    void TearDown() override
    {
        // What setUnusualState changes beyond the shared reset, so later tests start from defaults.
        core->gl43()->glDepthMask(GL_TRUE);
        core->gl43()->glActiveTexture(GL_TEXTURE0);
        if (!textures.empty())
            core->gl43()->glDeleteTextures(GLsizei(textures.size()), textures.data());
    }

    // A GL_ALPHA float 3D texture, as the volume loader makes them: the density in the cube, 0 elsewhere.
    unsigned int cubeVolume(float density = 1.0f)
    {
        std::vector<float> densities(size_t(grid * grid * grid), 0.0f);
        for (int z = cubeFirst; z <= cubeLast; ++z)
            for (int y = cubeFirst; y <= cubeLast; ++y)
                for (int x = cubeFirst; x <= cubeLast; ++x)
                    densities[size_t((z * grid + y) * grid + x)] = density;
        QOpenGLFunctions_4_3_Core* functions = core->gl43();
        unsigned int texture = 0;
        functions->glGenTextures(1, &texture);
        functions->glBindTexture(GL_TEXTURE_3D, texture);
        functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        functions->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            functions->glTexParameteri(GL_TEXTURE_3D, wrap, GL_CLAMP_TO_EDGE);
        functions->glTexImage3D(GL_TEXTURE_3D, 0, GL_ALPHA32F_ARB, grid, grid, grid, 0, GL_ALPHA, GL_FLOAT,
                                densities.data());
        functions->glBindTexture(GL_TEXTURE_3D, 0);
        textures.push_back(texture);
        return texture;
    }

    // A registered frame buffer whose colour attachments are all RGBA32F.
    QOpenGLFramebufferObject* floatTarget(const QString& name, int extraAttachments = 0)
    {
        core->addFbo(name);
        for (int index = 0; index < extraAttachments; ++index)
            core->addColorAttachment(name, GL_RGBA32F);
        QOpenGLFramebufferObject* target = core->fbo(name);
        QOpenGLFunctions_4_3_Core* functions = core->gl43();
        functions->glBindTexture(GL_TEXTURE_2D, target->texture());
        functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, nullptr);
        functions->glBindTexture(GL_TEXTURE_2D, 0);
        return target;
    }

    // Writes the files of a program into a folder of its own and registers it from there.
    void addProgramFromSources(const QString& name, const QByteArray& vertex, const QByteArray& fragment)
    {
        writeShader("test.vs", vertex);
        writeShader(name + ".fs", fragment);
        const QString shaderRoot = core->getShaderPath();
        core->setShaderPath(shaderDirectory.path());
        core->addShader(name, "test.vs", name + ".fs");
        core->setShaderPath(shaderRoot);
    }

    void writeShader(const QString& fileName, const QByteArray& source)
    {
        ASSERT_TRUE(TestFiles::write(shaderDirectory.filePath(fileName), source));
    }

    // Pixels that differ from the background, and how many of them lie outside the projected
    // bounds of the cube grown by one voxel (linear filtering reaches that far) plus one pixel.
    struct Footprint
    {
        int inside = 0;
        int outside = 0;
    };

    Footprint footprint(const QVector<QVector4D>& pixels, const QVector4D& background, const QMatrix4x4& modelView,
                        const QMatrix4x4& projection, float zRatio)
    {
        const float low = float(cubeFirst - 1) / grid * 2 - 1;
        const float high = float(cubeLast + 2) / grid * 2 - 1;
        float minX = size, maxX = 0, minY = size, maxY = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D model((corner & 1) ? high : low, (corner & 2) ? high : low,
                                  ((corner & 4) ? high : low) / zRatio);
            const QVector4D clip = projection * modelView * QVector4D(model, 1);
            const float x = (clip.x() / clip.w() * 0.5f + 0.5f) * size;
            const float y = (clip.y() / clip.w() * 0.5f + 0.5f) * size;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        Footprint counted;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (PixelReadback::near(pixels[y * size + x], background, 0.01f))
                    continue;
                const bool within = x + 1 >= minX && x <= maxX && y + 1 >= minY && y <= maxY;
                ++(within ? counted.inside : counted.outside);
            }
        return counted;
    }

    // The state a view touches when it draws.
    struct GLState
    {
        std::array<GLint, 9> integers{};
        std::array<GLboolean, 3> flags{};
        std::array<GLfloat, 4> clearColour{};
        bool operator==(const GLState& other) const
        {
            return integers == other.integers && flags == other.flags && clearColour == other.clearColour;
        }
    };

    GLState captureState()
    {
        QOpenGLFunctions_4_3_Core* functions = core->gl43();
        GLState state;
        const GLenum names[] = {GL_DRAW_FRAMEBUFFER_BINDING, GL_CURRENT_PROGRAM,     GL_DEPTH_FUNC,
                                GL_ACTIVE_TEXTURE,           GL_TEXTURE_BINDING_3D, GL_BLEND_SRC_RGB,
                                GL_BLEND_DST_RGB,            GL_ARRAY_BUFFER_BINDING, GL_PATCH_VERTICES};
        for (size_t index = 0; index < state.integers.size(); ++index)
            functions->glGetIntegerv(names[index], &state.integers[index]);
        state.flags = {functions->glIsEnabled(GL_DEPTH_TEST), functions->glIsEnabled(GL_BLEND), GL_FALSE};
        functions->glGetBooleanv(GL_DEPTH_WRITEMASK, &state.flags[2]);
        functions->glGetFloatv(GL_COLOR_CLEAR_VALUE, state.clearColour.data());
        return state;
    }

    // A state no view sets, so any change shows.
    void setUnusualState()
    {
        QOpenGLFunctions_4_3_Core* functions = core->gl43();
        functions->glDepthFunc(GL_GREATER);
        functions->glDisable(GL_DEPTH_TEST);
        functions->glDisable(GL_BLEND);
        functions->glBlendFunc(GL_ONE, GL_ONE);
        functions->glDepthMask(GL_FALSE);
        functions->glActiveTexture(GL_TEXTURE3);
        functions->glClearColor(0.1f, 0.2f, 0.3f, 0.4f);
    }

    // Fills every colour attachment with a sentinel the views never write.
    void fillWithSentinel(QOpenGLFramebufferObject* target)
    {
        QOpenGLFunctions_4_3_Core* functions = core->gl43();
        target->bind();
        const GLfloat sentinel[] = {0.25f, 0.5f, 0.75f, 1.0f};
        for (int attachment = 0; attachment < target->textures().size(); ++attachment) {
            const GLenum buffer = GLenum(GL_COLOR_ATTACHMENT0 + attachment);
            functions->glDrawBuffers(1, &buffer);
            functions->glClearBufferfv(GL_COLOR, 0, sentinel);
        }
        const GLenum first = GL_COLOR_ATTACHMENT0;
        functions->glDrawBuffers(1, &first);
        target->release();
    }

    bool holdsSentinel(QOpenGLFramebufferObject* target)
    {
        for (int attachment = 0; attachment < target->textures().size(); ++attachment) {
            for (const QVector4D& pixel : PixelReadback::readAttachment(target, attachment)) {
                if (!PixelReadback::near(pixel, QVector4D(0.25f, 0.5f, 0.75f, 1.0f), 1e-6f))
                    return false;
            }
        }
        return true;
    }

    std::vector<unsigned int> textures;
    QTemporaryDir shaderDirectory;
};
