/*
 * Builds a GL test harness around one ProteinRenderer, with a molecular scaling of 0.01 and an
 * identity model-view, so view space and instance space coincide. Types are appended by writing
 * straight into the renderer's parallel CPU arrays, while instances go through its public add
 * call. The read-back helpers fetch whatever buffer is bound at a shader storage binding, so they
 * must run after the pass that binds it. projectToPixel reuses the projection the renderer was
 * given.
 */
#pragma once

// A protein renderer on a fresh core at 320 x 180, with its two programs and the seven-attachment
// frame buffers registered the way the scene does, a one-entry model scale buffer and helpers
// that append synthetic types the way the molecular loader does.

#include "core/Tavrin.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/CoreGLTest.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <vector>

class ProteinRendererFixture : public CoreGLTest
{
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        // Qt can resolve these function pointers only with a current context, so this runs after
        // the base set-up.
        functions.initializeOpenGLFunctions();
        core->resizeGL(width, height);
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.fs");
        for (const char* name : {"molecules", "molecules-alpha"}) {
            // Each frame buffer gets six more RGBA32F colour attachments, one per pass of the loop
            // over indices 1 to 6.
            core->addFbo(name);
            for (int attachment = 1; attachment < 7; ++attachment)
                core->addColorAttachment(name, GL_RGBA32F);
        }
        renderer = new ProteinRenderer(core.get());
        // The buffer is generated before the first upload into it and passed to the renderer by
        // id, so later setModelScales calls change what the renderer reads without handing the
        // buffer over again.
        functions.glGenBuffers(1, &scalesBuffer);
        setModelScales({1.0f});
        renderer->setInstanceScalesGPUBuffer(scalesBuffer);
        renderer->setMolecularScaling(0.01f);
        // The aspect is 320 / 180, about 1.78; projectToPixel maps with this same matrix, so it
        // matches the renderer only while the two stay equal.
        projection.perspective(60.0f, float(width) / float(height), 0.01f, 100.0f);
        renderer->setProjectionMatrix(projection);
        renderer->setModelViewMatrix(QMatrix4x4());
        renderer->setMainCamModelViewMatrix(QMatrix4x4());
    }

    void TearDown() override
    {
        functions.glDeleteBuffers(1, &scalesBuffer);
        core.reset();
    }

    void setModelScales(const std::vector<float>& scales)
    {
        core->copyArrayToBuffer(scales, scalesBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    }

    // Appends one type with the given atoms and one list of proxy spheres per level.
    int addType(const std::vector<QVector4D>& atoms, const std::vector<std::vector<QVector4D>>& proxyLevels = {},
                float boundingRadius = 10.0f)
    {
        // The new type's index is the number of types so far, so the first call returns 0; this
        // holds only while every per-type list below grows by one per call.
        const int type = int(renderer->proteinAtomCount.size());
        renderer->loadedProteinIngredients.push_back(QStringLiteral("type %1").arg(type));
        // Atoms lie back to back: after a three-atom type 0, type 1 starts at offset 3.
        renderer->proteinAtomStart.push_back(int(renderer->proteinAtomPositions.size()));
        renderer->proteinAtomCount.push_back(int(atoms.size()));
        for (const QVector4D& atom : atoms) {
            renderer->proteinAtomPositions.push_back(atom);
            renderer->proteinAtomInfos.push_back(QVector4D(0, 0, 0, 0));
        }
        // Each level appends one start and count to the flat cluster lists, so the levels of all
        // types follow one another: proxies of 5, 3 and 1 spheres, then 6, 4 and 2, get starts 0,
        // 5, 8, 9, 15 and 19.
        for (const std::vector<QVector4D>& level : proxyLevels) {
            renderer->proteinClusterStart.push_back(int(renderer->proteinClusterPositions.size()));
            renderer->proteinClusterCount.push_back(int(level.size()));
            renderer->proteinClusterPositions.insert(renderer->proteinClusterPositions.end(), level.begin(),
                                                     level.end());
        }
        renderer->proteinBoundingSpheresRadii.push_back(boundingRadius);
        renderer->proteinTypesColors.push_back(QVector4D(1, 1, 1, 1));
        renderer->proteinIngredientInfos.push_back(QVector4D(0, 1, 0, 0));
        return type;
    }

    // A type of `count` small atoms along the x axis, all within a few Angstrom of the origin.
    static std::vector<QVector4D> atomsInRow(int count, float radius = 1.0f)
    {
        std::vector<QVector4D> atoms;
        for (int atom = 0; atom < count; ++atom)
            atoms.emplace_back(0.001f * float(atom), 0.0f, 0.0f, radius);
        return atoms;
    }

    int addInstance(QVector3D position, float type, float visibility = 0.0f, float model = 0.0f)
    {
        // The position gets w = 1; the info vector carries type in x, model in y and visibility in
        // z, with w, which the highlight tests read, at 0.
        return renderer->addProteinInstance(QVector4D(position, 1.0f), QQuaternion(),
                                            QVector4D(type, model, visibility, 0.0f));
    }

    // The sphere batches of the last culling pass, read from the buffer bound at binding 5.
    std::vector<QVector4D> readBatches()
    {
        GLint buffer = 0;
        // This finds the batches only while the culling pass's binding at index 5 is still in
        // place.
        functions.glGetIntegeri_v(GL_SHADER_STORAGE_BUFFER_BINDING, 5, &buffer);
        return readIntVectors(GLuint(buffer), renderer->getDrawingBatchesNum());
    }

    std::vector<QVector4D> readIntVectors(GLuint buffer, unsigned int count)
    {
        std::vector<QVector4D> records;
        // Returns before mapping, since GL rejects a mapped range of zero length.
        if (count == 0)
            return records;
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        const auto* values = static_cast<const GLint*>(
            functions.glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count) * 16, GL_MAP_READ_BIT));
        // If the mapping fails the pointer is null, no record is read and the result is empty.
        for (unsigned int index = 0; values && index < count; ++index)
            records.emplace_back(float(values[4 * index]), float(values[4 * index + 1]), float(values[4 * index + 2]),
                                 float(values[4 * index + 3]));
        functions.glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return records;
    }

    std::vector<QVector4D> readFloatVectors(GLuint buffer, unsigned int count)
    {
        std::vector<QVector4D> records(count);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(count) * 16, records.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return records;
    }

    QOpenGLFramebufferObject* target(const char* name = "molecules") { return core->fbo(name); }

    float depthAt(QOpenGLFramebufferObject* framebuffer, int x, int y)
    {
        float depth = -1.0f;
        framebuffer->bind();
        functions.glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        framebuffer->release();
        return depth;
    }

    // Window pixel (column, row from the bottom) onto which a view-space point projects.
    QPoint projectToPixel(QVector3D viewPosition) const
    {
        const QVector3D ndc = projection.map(viewPosition);
        // NDC from -1 to 1 is shifted to 0 to 1, scaled by the size and truncated: a point on the
        // view axis, NDC (0, 0), lands on pixel (160, 90).
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    ProteinRenderer* renderer = nullptr;
    QOpenGLFunctions_4_3_Core functions;
    GLuint scalesBuffer = 0;
    QMatrix4x4 projection;
};
