// The frame of the modeling scene:
//   - render: camera, preset blend, molecule renderer settings, the three layers, depth copies,
//     combine, hover and selection layer, output into "kestrow"
//   - status bar and pixel read-back
//   - orientation axes and scale bar
//   - resize

#include "scene/Kestrow.h"

#include "core/PassTimer.h"
#include "core/DeferredPixelRead.h"
#include "core/SmoothCamera.h"
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "core/MathHelper.h"
#include "editor/Editor.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "modeling/DisplayUnits.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/SceneGraph.h"
#include "selection/SelectionHelpers.h"
#include "selection/SelectionsManager.h"

#include <QDebug>
#include <QEasingCurve>
#include <QLabel>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QVector2D>
#include <algorithm>
#include <imgui.h>
#include <vector>

namespace {

constexpr int presetBlendMs = 1000;
constexpr int gridPointCount = 512 * 512;

// Where the scale bar stands, in clip space: its right end and its line, and the half height of
// its end ticks.
constexpr float scaleBarRightX = 0.95f;
constexpr float scaleBarLineY = -0.94f;
constexpr float scaleBarTickHalfHeight = 0.01f;
// The label's size, and the smallest it shrinks to over a short bar; its baseline stands this far
// above the ticks, plus the depth of letters below the line (the micro sign's tail).
constexpr int scaleBarLabelPixels = 20;
constexpr int smallestScaleBarLabelPixels = 10;
constexpr int scaleBarLabelGapPixels = 3;
constexpr float labelDescentPerPixel = 0.25f;

double value(Editor* editor, const char* key)
{
    return editor->getValue(QString::fromLatin1(key));
}

void drawToAttachment0(Tavrin* core)
{
    const GLenum attachment = GL_COLOR_ATTACHMENT0;
    core->gl()->glDrawBuffers(1, &attachment);
}

} // namespace

void Kestrow::render(int timeMs)
{
    PassTimer& timer = core->renderCosts().passTimer();
    timer.beginFrame();
    imgui->newFrame();
    frameTime = timeMs;
    imgui->setTime(timeMs);
    stepCamera(timeMs);
    modelViewMatrix = camera->getModelViewMatrix();
    blendPreset(timeMs);
    if (mousePositionLabel)
        mousePositionLabel->setText(QStringLiteral("[%1,%2]").arg(mousePosition.x()).arg(mousePosition.y()));
    moleculeRenderer->setMousePosition(mousePosition);
    configureMoleculeRenderer();
    moleculeRenderer->render();
    core->orbitingAnchor = moleculeRenderer->getOrbitingAnchor();
    moleculeRenderer->createImGui();
    elementsLibrary->createImGui();
    rulesManager->createImGui();

    rulesManager->setProjectionMatrix(projectionMatrix);
    rulesManager->setModelViewMatrix(modelViewMatrix);
    rulesManager->setCameraPosition(camera->getPosition());
    {
        PassTimer::Scope timed(timer, QStringLiteral("modeling layer"));
        rulesManager->render();
    }

    QOpenGLFramebufferObject* molecules = core->fbo(QStringLiteral("molecules"));
    QOpenGLFramebufferObject* moleculesAlpha = core->fbo(QStringLiteral("molecules-alpha"));
    QOpenGLFramebufferObject* modeling = core->fbo(QStringLiteral("modeling"));
    QOpenGLFramebufferObject* selections = core->fbo(QStringLiteral("selections"));
    {
        PassTimer::Scope timed(timer, QStringLiteral("layer depth copies"));
        copyLayerDepths();
    }
    {
        PassTimer::Scope timed(timer, QStringLiteral("layer composition"));
        effects->combineResults(QStringLiteral("final-frame-combined"), molecules, modeling, selections,
                                combinedDepthTexture, backgroundColor, depthTextures, rulesManager->getRenderDepth(),
                                moleculesAlpha);
    }
    if (maxDepthPassEnabled) {
        PassTimer::Scope timed(timer, QStringLiteral("max depth"));
        runMaxDepthPass();
    }

    selectionsManager->setMousePosition(mousePosition);
    hoverUnderMouse();
    selectionsManager->setProjectionMatrix(projectionMatrix);
    selectionsManager->setModelViewMatrix(modelViewMatrix);
    {
        PassTimer::Scope timed(timer, QStringLiteral("selection layer"));
        selectionsManager->render();
    }

    if (displayedFboName.isEmpty())
        displayedFboName = QStringLiteral("final-frame-combined");
    displayedFbo = core->fbo(displayedFboName);
    takePixelUnderMouse();
    updateStatusBar();
    if (rightButtonHeld)
        readPixelUnderMouse();
    drawOutput();
    camera->setHoveredInstancePos(core->orbitingAnchor);
}

void Kestrow::stepCamera(int timeMs)
{
    const int width = core->internalWidth();
    const int height = core->internalHeight();
    camera->setViewport(QRect(0, 0, width, height));
    camera->setScreenRatio(float(width) / float(height));
    const float dt = float(timeMs) - lastFrameTime;
    lastFrameTime = float(timeMs);
    camera->update(dt);
}

// A blend runs for the 1000 ms after the frame in which a preset was chosen. -1 means none, so a
// preset chosen at frame time 0 blends too.
void Kestrow::blendPreset(int timeMs)
{
    if (presetBlendStart < 0)
        return;
    const int elapsed = timeMs - presetBlendStart;
    if (elapsed < presetBlendMs) {
        const QEasingCurve easing(QEasingCurve::InOutQuad);
        editor->interpolate(easing.valueForProgress(double(elapsed) / presetBlendMs));
    } else {
        presetBlendStart = -1;
    }
}

void Kestrow::configureMoleculeRenderer()
{
    const bool dynamicLod = value(editor, "enableLOD") > 0;
    const int manualLodLevel = int(value(editor, "manualLOD"));
    const bool debugColors = value(editor, "debugColors") > 0;
    const float farPlane = float(value(editor, "farPlaneNano"));
    const float nearPlane = float(value(editor, "nearPlaneNano"));
    if (nearPlane != loggedNearPlane || farPlane != loggedFarPlane)
        qDebug().noquote() << QStringLiteral("near = %1, far = %2").arg(double(nearPlane)).arg(double(farPlane));
    loggedNearPlane = nearPlane;
    loggedFarPlane = farPlane;

    const int width = core->internalWidth();
    const int height = core->internalHeight();
    projectionMatrix.setToIdentity();
    projectionMatrix.perspective(20.0f, float(double(width) / double(height)), nearPlane, farPlane);
    camera->setNear(nearPlane);
    camera->setFar(farPlane);
    sceneGraph->setScaleFactor(float(value(editor, "sceneSizeFactor")));

    moleculeRenderer->setNearPlane(nearPlane);
    moleculeRenderer->setFarPlane(farPlane);
    moleculeRenderer->setProjectionMatrix(projectionMatrix);
    moleculeRenderer->setModelViewMatrix(modelViewMatrix);
    moleculeRenderer->setMainCamModelViewMatrix(modelViewMatrix);
    moleculeRenderer->setDebugColorsOnOff(debugColors);
    moleculeRenderer->setManualLODLevel(manualLodLevel);
    if (dynamicLod)
        moleculeRenderer->enableDynamicLOD();
    else
        moleculeRenderer->disableDynamicLOD();

    std::vector<QVector4D> lodSettings;
    for (int level = 0; level < 4; ++level) {
        const QString prefix = QStringLiteral("lod%1").arg(level);
        lodSettings.emplace_back(float(editor->getValue(prefix + QStringLiteral("End"))),
                                 float(editor->getValue(prefix + QStringLiteral("minR"))),
                                 float(editor->getValue(prefix + QStringLiteral("maxR"))), 1.0f);
    }
    moleculeRenderer->setLodSettings(lodSettings);
    moleculeRenderer->setSSAOparameters(
        float(value(editor, "ssao1radius")), float(value(editor, "ssao1threshold")),
        float(value(editor, "ssao1falloff")), float(value(editor, "ssao1blur")), float(value(editor, "ssao2radius")),
        float(value(editor, "ssao2threshold")), float(value(editor, "ssao2falloff")), float(value(editor, "ssao2blur")));
    moleculeRenderer->setBackgroundColor(backgroundColor);
}

// Texture i takes the depth of layer i: molecules, modeling, selections, transparent molecules.
// Storage is given once per internal size, not every frame.
void Kestrow::copyLayerDepths()
{
    const QString layers[4] = {QStringLiteral("molecules"), QStringLiteral("modeling"), QStringLiteral("selections"),
                               QStringLiteral("molecules-alpha")};
    for (int i = 0; i < 4; ++i) {
        if (QOpenGLFramebufferObject* layer = core->fbo(layers[i]))
            core->transfers().copyDepthToTexture(layer, depthTextures[i]);
    }
}

// Scatters the sample grid into the 1 x 1 buffer, keeping the nearest modeling-layer depth.
void Kestrow::runMaxDepthPass()
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("max-depth-scattering"));
    if (!program || !maxDepthFbo)
        return;
    maxDepthFbo->bind();
    core->glViewport(0, 0, 1, 1);
    drawToAttachment0(core);
    core->glClearColor(0.0f, 0.0f, 0.0f, 123.0f);
    core->glClear(GL_COLOR_BUFFER_BIT);
    core->glEnable(GL_DEPTH_TEST);
    core->glDepthFunc(GL_LEQUAL);
    core->glDisable(GL_BLEND);
    program->bind();
    core->bindTexture(GL_TEXTURE_2D, depthTextures[1], 0);
    program->setUniformValue("depthBufferTex", 0);
    gridBuffer.bind();
    program->enableAttributeArray("position");
    program->setAttributeBuffer("position", GL_FLOAT, 0, 3, 3 * sizeof(float));
    core->glDrawArrays(GL_POINTS, 0, gridPointCount);
    program->disableAttributeArray("position");
    gridBuffer.release();
    program->release();
    core->glViewport(0, 0, core->internalWidth(), core->internalHeight());
    core->glEnable(GL_BLEND);
    core->glDisable(GL_DEPTH_TEST);
    maxDepthFbo->release();
}

// While a button is held the hovered element follows the cursor, for the click that may end the
// press. The ids under the cursor are queued into pack buffers and applied one frame later, so
// no frame waits for the GPU; the press itself picks at once (SelectionsManager).
void Kestrow::hoverUnderMouse()
{
    takeHoveredIds();
    if (!mouseButtonHeld || camera->getIsMoving()) {
        hoveredSkeletonRead->cancel();
        hoveredInstanceRead->cancel();
        return;
    }
    queueHoveredIds();
}

void Kestrow::queueHoveredIds()
{
    if (QOpenGLFramebufferObject* modeling = core->fbo(QStringLiteral("modeling")))
        hoveredSkeletonRead->request(modeling, 1, selectionsManager->skeletonPickArea(modeling));
    // The pixel under the cursor, rows counted from the top as the renderer's picking does.
    QOpenGLFramebufferObject* molecules = core->fbo(QStringLiteral("molecules"));
    if (!molecules)
        return;
    const QRect pixel(mousePosition.x(), molecules->height() - 1 - mousePosition.y(), 1, 1);
    hoveredInstanceRead->request(molecules, 3, pixel.intersected(QRect(QPoint(0, 0), molecules->size())));
}

void Kestrow::takeHoveredIds()
{
    if (!hoveredSkeletonRead->pending() && !hoveredInstanceRead->pending())
        return;
    std::vector<QVector4D> instancePixels;
    if (hoveredInstanceRead->pending() && !hoveredInstanceRead->collect(instancePixels))
        return;
    std::vector<QVector4D> skeletonPixels;
    if (hoveredSkeletonRead->pending() && !hoveredSkeletonRead->collect(skeletonPixels))
        return;
    const float instanceValue = instancePixels.empty() ? -1.0f : instancePixels.front().x();
    const int instanceId = instanceValue >= 0.0f ? int(instanceValue) : -1;
    selectionsManager->setHoveredElement(instanceId,
                                         mostFrequentPickId(skeletonPixels.data(), int(skeletonPixels.size())));
}

void Kestrow::drawOutput()
{
    QOpenGLFramebufferObject* output = core->fbo(QStringLiteral("kestrow"));
    if (!output)
        return;
    PassTimer& timer = core->renderCosts().passTimer();
    timer.begin(QStringLiteral("output"));
    output->bind();
    core->glClearColor(backgroundColor.x(), backgroundColor.y(), backgroundColor.z(), backgroundColor.w());
    core->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    core->glDisable(GL_DEPTH_TEST);
    if (displayedFbo) {
        const QVector<GLuint> textures = displayedFbo->textures();
        const int attachment = displayedAttachment >= 0 && displayedAttachment < textures.size() ? displayedAttachment : 0;
        core->bindTexture(GL_TEXTURE_2D, textures.value(attachment), 0);
        core->drawFullscreenRectPassthrough();
    }
    output->release();
    timer.end();

    timer.begin(QStringLiteral("axes and scale bar"));
    output->bind();
    renderAxes(modelViewMatrix, camera);
    float barWidthShare = 0.0f;
    float barSceneLength = 0.0f;
    scaleBarText.clear();
    computeScaleBar(moleculeRenderer->getProteinRenderer()->getMolecularScaling(), barWidthShare, barSceneLength,
                    scaleBarText, camera, true);
    // The axes' projection spans 2 W/H units across the frame.
    const float barLength = barWidthShare * 2.0f * float(core->internalWidth()) / float(core->internalHeight());
    renderScaleBar(barLength, scaleBarText, modelViewMatrix, camera);
    output->release();
    timer.end();

    PassTimer::Scope timed(timer, QStringLiteral("overlay"));
    output->bind();
    imgui->renderImGui();
    output->release();
}

void Kestrow::updateStatusBar()
{
    if (pixelValueLabel)
        pixelValueLabel->setText(QStringLiteral("Pixel Value: (%1, %2, %3, %4)")
                                     .arg(pixelValue.x(), 0, 'f', 2)
                                     .arg(pixelValue.y(), 0, 'f', 2)
                                     .arg(pixelValue.z(), 0, 'f', 2)
                                     .arg(pixelValue.w(), 0, 'f', 2));
    if (fpsLabel)
        fpsLabel->setText(QStringLiteral("%1 FPS").arg(double(ImGui::GetIO().Framerate), 0, 'f', 1));
}

// The pixel is queued into a pack buffer and taken on the next frame, just before the status bar
// shows it: the value shown is the one read in the previous frame, and no frame waits for it.
void Kestrow::readPixelUnderMouse()
{
    if (!displayedFbo)
        return;
    pixelUnderMouse->request(displayedFbo, displayedAttachment,
                             QRect(mousePosition.x(), core->internalHeight() - mousePosition.y(), 1, 1));
}

void Kestrow::takePixelUnderMouse()
{
    std::vector<QVector4D> pixels;
    if (pixelUnderMouse->collect(pixels) && !pixels.empty())
        pixelValue = pixels.front();
}

QMatrix4x4 Kestrow::axesProjection(int width, int height)
{
    const float aspect = float(double(width) / double(height));
    QMatrix4x4 ortho;
    ortho.ortho(aspect, -aspect, -1.0f, 1.0f, -1.0f, 1.0f);
    return ortho;
}

// "stable" 0 turns the lines with the camera, 1 keeps them fixed on the screen. The program's
// other users (the core's debug shapes) draw in world space, so "stable" is set back to -1.
void Kestrow::drawOnScreenLines(QOpenGLBuffer* vertices, QOpenGLBuffer* indices, QMatrix4x4 modelView,
                                SmoothCamera* cam, QVector3D shift, int stable)
{
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("simple-wireframe"));
    if (!program)
        return;
    vertices->bind();
    indices->bind();
    drawToAttachment0(core);
    program->bind();
    program->enableAttributeArray("position");
    program->setAttributeBuffer("position", GL_FLOAT, 0, 3, 28);
    program->enableAttributeArray("color");
    program->setAttributeBuffer("color", GL_FLOAT, 12, 4, 28);
    program->setUniformValue("modelViewMat", modelView);
    program->setUniformValue("projectionMat", axesProjection(core->internalWidth(), core->internalHeight()));
    program->setUniformValue("camRotation", cam->getRotation().toRotationMatrix());
    program->setUniformValue("camPosition", cam->getPosition());
    program->setUniformValue("shift", shift);
    program->setUniformValue("stable", stable);
    core->gl43()->glPointSize(1.0f);
    core->glLineWidth(3.0f);
    core->glDrawElements(GL_LINES, 6, GL_UNSIGNED_INT, nullptr);
    core->glLineWidth(1.0f);
    program->setUniformValue("stable", -1);
    program->disableAttributeArray("color");
    program->disableAttributeArray("position");
    program->release();
    vertices->release();
    indices->release();
}

void Kestrow::renderAxes(QMatrix4x4 modelView, SmoothCamera* cam)
{
    drawOnScreenLines(axesVertexBuffer, axesIndexBuffer, modelView, cam, QVector3D(-0.9f, -0.9f, 0.0f), 0);
}

void Kestrow::renderScaleBar(float barLength, QString text, QMatrix4x4 modelView, SmoothCamera* cam)
{
    const QVector4D c = MathHelper::complementaryColor(backgroundColor);
    const float vertices[] = {
        0,         0,      0, c.x(), c.y(), c.z(), 1, barLength, 0,     0, c.x(), c.y(), c.z(), 1, //
        0,         -0.01f, 0, c.x(), c.y(), c.z(), 1, 0,         0.01f, 0, c.x(), c.y(), c.z(), 1, //
        barLength, -0.01f, 0, c.x(), c.y(), c.z(), 1, barLength, 0.01f, 0, c.x(), c.y(), c.z(), 1,
    };
    scaleBarVertexBuffer->bind();
    scaleBarVertexBuffer->allocate(vertices, sizeof(vertices));
    scaleBarVertexBuffer->release();
    drawOnScreenLines(scaleBarVertexBuffer, scaleBarIndexBuffer, modelView, cam,
                      QVector3D(scaleBarRightX, scaleBarLineY, 0.0f), 1);
    drawScaleBarLabel(text, barLength, c);
}

// The label stands over the bar, its right end above the bar's: beside the bar, at the bar's
// height, it ran over a short bar in a small view. Over a bar shorter than the label at its size,
// the label shrinks to the bar's length, down to the smallest size that still reads.
void Kestrow::drawScaleBarLabel(const QString& text, float barLength, const QVector4D& colour)
{
    const float width = float(core->internalWidth());
    const float height = float(core->internalHeight());
    if (text.isEmpty() || width <= 0.0f || height <= 0.0f)
        return;
    // The bar's length is in the axes' units, which span 2 across the frame's height.
    const float barPixels = barLength * height / 2.0f;
    int pixelSize = scaleBarLabelPixels;
    const int fullWidth = textRenderer->getTextWidth(text, pixelSize);
    if (fullWidth > barPixels)
        pixelSize = std::max(smallestScaleBarLabelPixels, int(float(pixelSize) * barPixels / float(fullWidth)));
    const float textWidth = float(textRenderer->getTextWidth(text, pixelSize));

    const float right = (scaleBarRightX + 1.0f) / 2.0f;
    const float ticksTop = (scaleBarLineY + scaleBarTickHalfHeight + 1.0f) / 2.0f;
    const float lift = float(scaleBarLabelGapPixels) + labelDescentPerPixel * float(pixelSize);
    textRenderer->drawText(text, QVector2D(right - textWidth / width, ticksTop + lift / height), colour, pixelSize, -1,
                           false);
}

void Kestrow::resizeGL(int width, int height)
{
    moleculeRenderer->resizeGL(width, height);
}
