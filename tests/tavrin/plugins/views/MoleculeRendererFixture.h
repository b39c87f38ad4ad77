#pragma once

// A molecule renderer on a fresh core at 320 x 180, set up the way the scene sets it up: the
// seven-attachment "molecules" frame buffers, the screen-space programs, an effects object, the
// camera looking down -z and two-scale ambient occlusion parameters. Lipids are the synthetic
// molecules: they need no model scales and carry a cut flag of their own.

#include "core/Tavrin.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/CoreGLTest.h"
#include "support/PixelReadback.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QPoint>
#include <memory>
#include <string>
#include <vector>

// Pixel text for failure messages.
inline std::string str(const QVector4D& v)
{
    return "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ", " + std::to_string(v.z()) + ", "
           + std::to_string(v.w()) + ")";
}

class MoleculeRendererFixture : public CoreGLTest
{
protected:
    static constexpr int width = 320;
    static constexpr int height = 180;
    // A lipid 50 Angstrom in front of the camera sits one scene unit away.
    static constexpr float scaling = 0.02f;

    void SetUp() override
    {
        CoreGLTest::SetUp();
        functions.initializeOpenGLFunctions();
        core->resizeGL(width, height);
        functions.glViewport(0, 0, width, height);
        registerScenePrograms();
        for (const char* name : {"molecules", "molecules-alpha"}) {
            core->addFbo(name);
            for (int attachment = 1; attachment < 7; ++attachment)
                core->addColorAttachment(name, GL_RGBA32F);
        }
        effects = std::make_unique<ScreenSpaceEffects>(core.get());
        renderer = std::make_unique<MoleculeRenderer>(core.get());
        renderer->setEffects(effects.get());
        renderer->setFboKey("molecules");
        projection.perspective(60.0f, float(width) / float(height), 0.01f, 100.0f);
        renderer->setProjectionMatrix(projection);
        renderer->setModelViewMatrix(QMatrix4x4());
        QMatrix4x4 camera;
        renderer->setMainCamModelViewMatrix(camera);
        renderer->setNearPlane(0.01f);
        renderer->setFarPlane(100.0f);
        renderer->setMolecularScaling(scaling);
        renderer->setSSAOparameters(0.05f, 0.1f, 1.0f, 1.0f, 0.2f, 0.1f, 1.0f, 1.0f);
        renderer->setBackgroundColor(background);
    }

    void TearDown() override
    {
        renderer.reset();
        effects.reset();
        core.reset();
    }

    void registerScenePrograms()
    {
        const char* fullscreen = "effects/fullscreenrect.vs";
        core->addShader("blit", fullscreen, "effects/blit.fs");
        core->addShader("ssao2", "effects/ssao.vs", "effects/ssao.fs");
        core->addShader("protein-contours", "effects/ssao.vs", "effects/contour.fs");
        core->addShader("ssao-composite-two-passes", "effects/ssao.vs", "effects/ssao-composite-two-passes.fs");
        core->addShader("gaussx-edge-preserve", fullscreen, "gaussx-edge-preserving.fs");
        core->addShader("gaussy-edge-preserve", fullscreen, "gaussy-edge-preserving.fs");
        core->addShader("transfer-alpha", fullscreen, "transfer-alpha.fs");
        core->addShader("computelipidspherebatches", "rendering/quenzel/lipids/computelipidspherebatches.compute");
        core->addShader("computespherebatches", "rendering/quenzel/proteins/computespherebatches.compute");
        core->addShader("renderproteins", "rendering/quenzel/proteins/renderproteins.vs",
                        "rendering/quenzel/proteins/renderproteins.fs");
        core->addShader("renderlipids", "rendering/quenzel/lipids/renderlipids.vs",
                        "rendering/quenzel/lipids/renderlipids.fs");
    }

    // Appends a lipid the way the molecular loader does; atoms relative to the centre, in Angstrom.
    int addLipid(QVector3D centre, const std::vector<QVector4D>& atoms, float cutFlag = 0.0f)
    {
        LipidRenderer* lipids = renderer->getLipidRenderer();
        const int id = int(lipids->lipidInstancePositions.size());
        lipids->lipidInstancePositions.emplace_back(centre, 12.0f);
        lipids->lipidInstanceInfos.emplace_back(0.0f, float(lipids->lipidAtomPositions.size()), float(atoms.size()),
                                                cutFlag);
        lipids->lipidInstanceHighlights.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        lipids->lipidAtomPositions.insert(lipids->lipidAtomPositions.end(), atoms.begin(), atoms.end());
        return id;
    }

    // Appends a protein type and one instance of it the way the molecular loader does; the instance
    // position is in view units (positions are not scaled), the atoms in Angstrom. Returns the
    // instance index.
    int addProtein(QVector3D viewPosition, const std::vector<QVector4D>& atoms)
    {
        ProteinRenderer* proteins = renderer->getProteinRenderer();
        const int type = int(proteins->proteinAtomCount.size());
        proteins->loadedProteinIngredients.push_back(QStringLiteral("type %1").arg(type));
        proteins->proteinAtomStart.push_back(int(proteins->proteinAtomPositions.size()));
        proteins->proteinAtomCount.push_back(int(atoms.size()));
        for (const QVector4D& atom : atoms) {
            proteins->proteinAtomPositions.push_back(atom);
            proteins->proteinAtomInfos.push_back(QVector4D(0, 0, 0, 0));
        }
        proteins->proteinBoundingSpheresRadii.push_back(10.0f);
        proteins->proteinTypesColors.push_back(QVector4D(1, 1, 1, 1));
        proteins->proteinIngredientInfos.push_back(QVector4D(0, 1, 0, 0));
        return proteins->addProteinInstance(QVector4D(viewPosition, 1.0f), QQuaternion(),
                                            QVector4D(float(type), 0.0f, 0.0f, 0.0f));
    }

    // Uploads the proteins with one model scale of 1.
    void uploadProteins()
    {
        renderer->getProteinRenderer()->copyDataToGPU();
        core->copyArrayToBuffer(std::vector<float>{1.0f}, renderer->getModelScalesGPUBuffer(),
                                GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    }

    // Window pixel onto which a view-space point projects.
    QPoint pixelOfView(QVector3D view) const
    {
        const QVector3D ndc = projection.map(view);
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    // A compact blob of atoms around the centre, about 10 pixels across at 50 Angstrom.
    static std::vector<QVector4D> blob()
    {
        std::vector<QVector4D> atoms;
        for (float x : {-2.0f, 0.0f, 2.0f})
            for (float y : {-2.0f, 0.0f, 2.0f})
                atoms.emplace_back(x, y, 0.0f, 2.0f);
        return atoms;
    }

    QPoint pixelOf(QVector3D angstrom) const
    {
        const QVector3D ndc = projection.map(angstrom * scaling);
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    QVector4D pixel(const char* fbo, int attachment, QPoint at)
    {
        return PixelReadback::pixelAt(core->fbo(fbo), attachment, at.x(), at.y());
    }

    QVector<QVector4D> read(const char* fbo, int attachment = 0)
    {
        return PixelReadback::readAttachment(core->fbo(fbo), attachment);
    }

    void set(const QString& key, const QVariant& value)
    {
        renderer->processCommand(Command(nullptr, "set", "moleculerenderer", key, value));
    }

    const QVector4D background{0.2f, 0.4f, 0.6f, 1.0f};
    QOpenGLFunctions_4_3_Core functions;
    QMatrix4x4 projection;
    std::unique_ptr<ScreenSpaceEffects> effects;
    std::unique_ptr<MoleculeRenderer> renderer;
};
