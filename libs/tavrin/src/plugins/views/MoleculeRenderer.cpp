/*
 * Draws the molecules of a scene through three child renderers (proteins, lipids, fibres) into the
 * molecule frame buffer named by fboKey, then runs a chain of screen-space passes over named
 * intermediate frame buffers: ambient occlusion, shading, contours, the styled unselected
 * ("secondary") proteins and a final frame blended with the frame saved at the last click. render
 * picks one of three frame paths each call: the multi-draw path through a manual frame buffer that
 * resizeGL builds, the path with a translucent twin layer fboKey + "-alpha", or the default path.
 * Every pass finds its inputs by name through core, so a missing buffer or program logs a warning
 * and skips only that pass. A frame counter drives the fade alpha and the cutting-plane animation.
 * Settings arrive as "set" and "get" commands through one static table, which also fills the
 * optional widget.
 */
#include "plugins/views/MoleculeRenderer.h"

// Sections:
//   - construction and resources
//   - manual frame buffer
//   - model instances
//   - the frame: new draw call, transparency and default frames
//   - passes: clear, manual copy, ambient occlusion, contours, secondary parts, final frame
//   - commands and status display
//   - fading and the cutting plane
//   - settings
//   - forwarders to the three renderers

#include "core/FileSaver.h"
#include "core/MathHelper.h"
#include "core/PassTimer.h"
#include "core/ScopedGLState.h"
#include "core/Tavrin.h"
#include "data/MoleculeInstance.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MoleculeRendererWidget.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/SceneElement.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVariantMap>
#include <algorithm>
#include <fstream>
#include <imgui.h>
#include <sstream>

namespace {

// Pairs an intermediate frame buffer with the RGBA32F colour attachments registerFramebuffers adds
// to it; the passes read those extras as attachments 1 to n.
struct FramebufferSpec
{
    // The key that core->fbo and requireFbo look the buffer up by.
    const char* name;
    // How many float attachments follow attachment 0; 0 leaves the buffer with attachment 0 alone.
    int extraAttachments;
};

// Intermediate images of the frame, in registration order, with their RGBA32F attachments
// beyond the 8-bit colour attachment 0.
const FramebufferSpec intermediateFramebuffers[] = {
    {"proteinsSSAObuffer", 0},
    {"proteinsSSAObuffer2", 0},
    {"ssaoBufferBlurred", 0},
    {"ssaoBuffer2Blurred", 0},
    {"molecules_withSSAO", 0},
    {"ssaoBlurInterstep", 0},
    {"molecules_withContours", 0},
    {"molecules_withSSAO-alpha", 0},
    {"molecules_withContours-alpha", 0},
    {"savedLastClickFrame", 1},
    {"secondaryParts", 5},
    {"secondaryParts-alpha", 5},
    {"secondaryParts-styled", 1},
    {"multiscale-contours-regions", 1},
    {"molecules-copy", 1},
    {"withGhostedParts", 0},
    {"withContouredParts", 0},
    {"onlyContours", 1},
    {"withSecondaryParts", 1},
    {"withSecondaryParts-alpha", 1},
    {"multiscale-contours", 2},
    {"secondaryParts-shaded", 0},
};

// Listed in attachment order, so glDrawBuffers(n, drawBuffers) enables attachments 0 to n - 1;
// eight entries cap how many clearMoleculeLayout can clear at once.
const GLenum drawBuffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                              GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};

// Only a raised error is worth a line: resizes come once per frame while a window edge is dragged.
void logGlError(QOpenGLFunctions_4_3_Core* f)
{
    // glGetError hands back one recorded error per call and GL_NO_ERROR is 0, so the warning
    // prints only when an error was recorded.
    if (const GLenum error = f->glGetError())
        qWarning() << "glError" << error;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and resources
// ---------------------------------------------------------------------------------------------

MoleculeRenderer::MoleculeRenderer(Tavrin* core)
    : MViewPlugin(core)
{
    // The child renderers must exist before createGPUBuffers, which hands the scales buffer to
    // proteinRenderer.
    proteinRenderer = new ProteinRenderer(core);
    lipidRenderer = new LipidRenderer(core);
    fiberRenderer = new FiberRenderer(core);
    // The texture gets its sampling parameters here but no storage; copyDepthOf fills it before
    // each shading pass reads it.
    createDepthCopyTexture();
    // Registered once by name: every later pass finds these buffers through core->fbo, and a pass
    // whose buffer is absent logs and skips.
    registerFramebuffers();
    // Programs are registered by name for bindProgram; a missing or unlinked one makes its pass
    // skip.
    registerPrograms();
    createGPUBuffers();
}

MoleculeRenderer::~MoleculeRenderer()
{
    // The three child renderers are owned here; the constructor created them.
    delete proteinRenderer;
    delete lipidRenderer;
    delete fiberRenderer;
}

void MoleculeRenderer::createDepthCopyTexture()
{
    QOpenGLFunctions_4_3_Core* f = gl43();
    depthCopyTexture = GLName(GLName::Kind::Texture);
    // The texture goes onto unit 0 through core so that the parameter calls below act on it.
    core->bindTexture(GL_TEXTURE_2D, depthCopyTexture, 0);
    // Nearest filtering keeps each depth value per pixel, without blending neighbours across
    // molecule edges.
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unbinding keeps later texture parameter calls from changing this texture.
    f->glBindTexture(GL_TEXTURE_2D, 0);
}

void MoleculeRenderer::registerFramebuffers()
{
    // Buffers are added in table order, each followed by its float attachments.
    for (const FramebufferSpec& spec : intermediateFramebuffers) {
        core->addFbo(spec.name);
        for (int attachment = 0; attachment < spec.extraAttachments; ++attachment)
            core->addColorAttachment(spec.name, GL_RGBA32F);
    }
}

void MoleculeRenderer::registerPrograms()
{
    // All four programs draw a full-screen rectangle; only the fragment shader differs, and the
    // region program pairs with the labelling vertex shader.
    core->addShader("simple-ghosting", "effects/fullscreenrect.vs", "effects/simple-ghosting.fs");
    core->addShader("linear-combiner", "effects/fullscreenrect.vs", "effects/linear-combiner.fs");
    core->addShader("prepare-contour-regions", "effects/labeling/fullscreenrect.vs",
                    "effects/labeling/prepare-contour-regions.fs");
    core->addShader("debug-molecules-fbo-copy", "effects/fullscreenrect.vs", "effects/debug-molecules-fbo-copy.fs");
}

void MoleculeRenderer::createGPUBuffers()
{
    // Both buffers start empty; uploadModelInstances fills them from modelMatrices and
    // modelScales.
    modelMatricesBuffer = GLName(GLName::Kind::Buffer);
    modelScalesBuffer = GLName(GLName::Kind::Buffer);
    // The protein renderer reads the scales from this same buffer name, so every later upload
    // reaches it without another call.
    proteinRenderer->setInstanceScalesGPUBuffer(modelScalesBuffer);
}

void MoleculeRenderer::setFboKey(QString key)
{
    // The base keeps fboKey, which the passes here use; the children get the same key so that all
    // three draw into one molecule frame buffer.
    MViewPlugin::setFboKey(key);
    proteinRenderer->setFboKey(key);
    lipidRenderer->setFboKey(key);
    fiberRenderer->setFboKey(key);
}

void MoleculeRenderer::setModelViewMatrix(QMatrix4x4 matrix)
{
    // The base keeps the matrix for this class; each child gets its own copy of it.
    MViewPlugin::setModelViewMatrix(matrix);
    proteinRenderer->setModelViewMatrix(matrix);
    lipidRenderer->setModelViewMatrix(matrix);
    fiberRenderer->setModelViewMatrix(matrix);
}

void MoleculeRenderer::setProjectionMatrix(QMatrix4x4 matrix)
{
    // The base keeps projectionMatrix, which the ambient occlusion passes hand to effects.
    MViewPlugin::setProjectionMatrix(matrix);
    proteinRenderer->setProjectionMatrix(matrix);
    lipidRenderer->setProjectionMatrix(matrix);
    fiberRenderer->setProjectionMatrix(matrix);
}

// Writes nothing: exportData collects the three children's dumps instead.
void MoleculeRenderer::dumpData(std::ofstream*)
{
}

void MoleculeRenderer::setEffects(ScreenSpaceEffects* screenSpaceEffects)
{
    // Without an effects object the occlusion, shading, contour and ghosting passes skip, and
    // custom colours cannot be switched.
    effects = screenSpaceEffects;
}

void MoleculeRenderer::setSceneGraph(SceneGraph* graph)
{
    // addModelInstance and updateObjectTransforms look elements up here; with no graph they
    // register nothing and update nothing.
    sceneGraph = graph;
    proteinRenderer->setSceneGraph(graph);
    lipidRenderer->setSceneGraph(graph);
    fiberRenderer->setSceneGraph(graph);
}

ProteinRenderer* MoleculeRenderer::getProteinRenderer() const
{
    return proteinRenderer;
}

LipidRenderer* MoleculeRenderer::getLipidRenderer() const
{
    return lipidRenderer;
}

FiberRenderer* MoleculeRenderer::getFiberRenderer() const
{
    return fiberRenderer;
}

unsigned int MoleculeRenderer::getDepthTexture() const
{
    // The depth texture of the manual frame buffer; it stays 0 until the first resizeGL.
    return manualDepthTexture;
}

unsigned int MoleculeRenderer::getManualFramebuffer() const
{
    return manualFramebuffer;
}

QVector3D MoleculeRenderer::getOrbitingAnchor() const
{
    return orbitingAnchor;
}

float MoleculeRenderer::getBoundingBoxSize() const
{
    // The Euclidean length of bbSize: (3, 4, 0) gives 5.
    return bbSize.length();
}

// ---------------------------------------------------------------------------------------------
// Manual frame buffer
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::resizeGL(int width, int height)
{
    // The frame buffers come back at the new size with whatever their storage held.
    transparentLayerClear = false;
    // The protein renderer resizes its own buffers before the manual frame buffer is rebuilt.
    proteinRenderer->resizeGL(width, height);
    QOpenGLFunctions_4_3_Core* f = gl43();
    // Reports any error left over from earlier work, so that the check after the rebuild speaks
    // for the rebuild alone.
    logGlError(f);
    // The previous frame buffer and all its textures are released before the new ones are made at
    // the new size.
    deleteManualFramebuffer();
    manualFramebuffer = GLName(GLName::Kind::Framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, manualFramebuffer);

    // A window reported as 0 wide or high still gets 1 x 1 textures.
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    // Allocates uninitialised storage (no data pointer) at w x h with nearest filtering; the two
    // textures that later stages sample without clamping keep the default repeat wrap.
    auto makeTexture = [&](GLenum internalFormat, GLenum format, GLenum type, bool clampToEdge) {
        GLName texture(GLName::Kind::Texture);
        f->glBindTexture(GL_TEXTURE_2D, texture);
        f->glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), w, h, 0, format, type, nullptr);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (clampToEdge) {
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return texture;
    };
    // Attaches level 0 of a texture to the frame buffer currently bound for drawing.
    auto attach = [&](GLenum attachment, unsigned int texture) {
        f->glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    };

    // With no data uploaded, the unsigned-byte type only describes the absent upload; the internal
    // format alone sets what the texture stores.
    manualDepthTexture = makeTexture(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, true);
    attach(GL_DEPTH_ATTACHMENT, manualDepthTexture);
    // Made but not attached: renderColors receives it as an input texture.
    manualColourInputTexture = makeTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false);
    // Signed 8-bit normals keep components from -1 to 1 in three bytes per pixel.
    manualNormalTexture = makeTexture(GL_RGB8_SNORM, GL_RGB, GL_BYTE, true);
    attach(GL_COLOR_ATTACHMENT1, manualNormalTexture);
    // Half floats keep signed eye-space positions, which an 8-bit format would clamp.
    manualViewPositionTexture = makeTexture(GL_RGB16F, GL_RGB, GL_FLOAT, true);
    attach(GL_COLOR_ATTACHMENT2, manualViewPositionTexture);
    // 32-bit like the other ids: a 16-bit texture wraps above 32,767 instances.
    manualInstanceIdTexture = makeTexture(GL_R32I, GL_RED_INTEGER, GL_INT, true);
    attach(GL_COLOR_ATTACHMENT3, manualInstanceIdTexture);
    manualAtomIdTexture = makeTexture(GL_R32I, GL_RED_INTEGER, GL_INT, true);
    attach(GL_COLOR_ATTACHMENT4, manualAtomIdTexture);
    manualGlobalIdTexture = makeTexture(GL_R32I, GL_RED_INTEGER, GL_INT, true);
    attach(GL_COLOR_ATTACHMENT5, manualGlobalIdTexture);
    manualColourTexture = makeTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false);
    // Colour attachment 0 takes the colour texture; the render passes draw into it alongside the
    // five info attachments.
    attach(GL_COLOR_ATTACHMENT0, manualColourTexture);
    f->glBindTexture(GL_TEXTURE_2D, 0);

    logGlError(f);
    // Fragment outputs 0 to 5 go to attachments 0 to 5; the depth attachment needs no draw buffer.
    f->glDrawBuffers(6, drawBuffers);
    // The check only logs; the frame buffer is kept either way.
    if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        qDebug() << "Incomplete framebuffer!";
    // Qt may give the context a non-zero default frame buffer, so the code rebinds that one rather
    // than 0.
    f->glBindFramebuffer(GL_FRAMEBUFFER, QOpenGLContext::currentContext()->defaultFramebufferObject());
}

void MoleculeRenderer::deleteManualFramebuffer()
{
    // Every name made by resizeGL is listed, including the unattached colour input texture, so
    // none survives a resize.
    GLName* names[] = {&manualFramebuffer,         &manualDepthTexture,      &manualColourTexture,
                       &manualNormalTexture,       &manualViewPositionTexture, &manualInstanceIdTexture,
                       &manualAtomIdTexture,       &manualGlobalIdTexture,   &manualColourInputTexture};
    for (GLName* name : names)
        name->reset();
}

// ---------------------------------------------------------------------------------------------
// Model instances
// ---------------------------------------------------------------------------------------------

int MoleculeRenderer::addModelInstance(int elementId, QMatrix4x4 matrix)
{
    // The element supplies the instance's scale; without a scene graph or without the element
    // nothing is registered and -1 comes back.
    SceneElement* element = sceneGraph ? sceneGraph->fetch(elementId) : nullptr;
    if (!element) {
        qWarning() << "MoleculeRenderer: no scene element" << elementId << "to register as a model instance";
        return -1;
    }
    // The index is the position in three parallel vectors: modelInstanceIds, modelMatrices and
    // modelScales.
    const int index = int(modelInstanceIds.size());
    modelInstanceIds.push_back(elementId);
    // Registering an id twice keeps both entries, but the map then points at the later index
    // alone.
    modelInstanceIndices[elementId] = index;
    modelMatrices.push_back(matrix);
    // Only the x component of the element's scale is kept.
    modelScales.push_back(element->getScale().x());
    return index;
}

void MoleculeRenderer::finishedLoading()
{
    // The vectors reach the GPU only here or in updateObjectTransforms; an instance added later
    // stays off the GPU until the next upload.
    uploadModelInstances();
}

void MoleculeRenderer::updateObjectTransforms()
{
    if (!sceneGraph)
        return;
    // sceneScale stands on the right of the product below, so with Qt's column vectors it acts on
    // a point before the element's own transformation.
    const QMatrix4x4 sceneScale = sceneGraph->getSceneScale();
    for (int id : modelInstanceIds) {
        SceneElement* element = sceneGraph->fetch(id);
        // An id whose element has gone keeps its last matrix and scale.
        if (!element)
            continue;
        // Each id in modelInstanceIds was entered into the map by addModelInstance, so this lookup
        // inserts nothing.
        const size_t index = size_t(modelInstanceIndices[id]);
        modelMatrices[index] = element->getTransformationMatrix() * sceneScale;
        modelScales[index] = element->getScale().x();
    }
    // Both whole arrays are uploaded again after any change.
    uploadModelInstances();
}

void MoleculeRenderer::uploadModelInstances()
{
    // Matrices go through core's mat4 upload; scales go as a shader storage buffer, the kind the
    // protein renderer reads.
    core->copyMat4ArrayToBuffer(modelMatrices, modelMatricesBuffer);
    core->copyArrayToBuffer(modelScales, modelScalesBuffer, GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

const std::vector<QMatrix4x4>& MoleculeRenderer::getModelMatrices() const
{
    return modelMatrices;
}

const std::vector<float>& MoleculeRenderer::getModelScales() const
{
    return modelScales;
}

unsigned int MoleculeRenderer::getModelMatricesGPUBuffer() const
{
    return modelMatricesBuffer;
}

unsigned int MoleculeRenderer::getModelScalesGPUBuffer() const
{
    return modelScalesBuffer;
}

// ---------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::render()
{
    // The counter rises by one per call; the fade and the cutting-plane animation measure time in
    // these frames.
    ++frameCounter;
    // With fading switched off the fade alpha and cut progress keep their last values.
    if (canFade)
        computeFadingAlpha(frameCounter);
    // newDrawcall takes precedence over enableTransparency.
    if (newDrawcall)
        renderNewDrawcallFrame();
    else if (enableTransparency)
        renderTransparencyFrame();
    else
        renderDefaultFrame();
}

void MoleculeRenderer::renderNewDrawcallFrame()
{
    // Both layers are cleared first, so a frame that stops early below still leaves no stale
    // picture.
    clearFrame();
    clearTransparentLayer();
    // The multi-draw path draws every protein as primary: no secondary parts in this frame.
    drawSecondaryParts(false, false);
    // The manual frame buffer exists only after the first resizeGL; before that its name is 0.
    if (manualFramebuffer == 0) {
        qWarning() << "MoleculeRenderer: no manual frame buffer before the first resize; new draw call skipped";
        return;
    }
    // Proteins go into the manual frame buffer, and renderColors then writes their colours into
    // the molecule buffer from the manual id and depth textures.
    proteinRenderer->renderProteinsNew(manualFramebuffer);
    proteinRenderer->renderColors(fboKey, QVector3D(1.0f, 0.5f, 0.0f), manualAtomIdTexture, manualInstanceIdTexture,
                                  manualDepthTexture, manualColourInputTexture);
    // Lipids and fibres draw into the same manual frame buffer, after the proteins and sharing
    // their depth attachment.
    lipidRenderer->computeLipidSphereBatches(0);
    lipidRenderer->renderLipids(manualFramebuffer);
    fiberRenderer->renderCurveIngredients(manualFramebuffer);
    // Optionally copies the manual info textures into the molecule buffer, so passes that read it
    // find this frame's ids and positions.
    if (copyAllMoleculesToFbo)
        copyManualFBOtoMain(fboKey);
    // Occlusion here reads the manual textures directly rather than the molecule buffer's
    // attachments.
    performSSAOPassesNew("molecules_withSSAO");
    // The manual instance ids are an integer texture, hence the integer variant of the contour
    // pass.
    performContoursPassNew(colourOf("molecules_withSSAO"), manualInstanceIdTexture, "molecules_withContours");
    // secondaryParts was cleared above, so any style shades or lays nothing from it in this frame.
    addSecondaryParts(core->fbo("molecules_withContours"), core->fbo("secondaryParts"), style, "withSecondaryParts");
    // The final frame rewrites attachments 0 and 5 of the molecule buffer from the chain's result.
    performFadingInfoFinalFrame("withSecondaryParts", fboKey);
}

// Without a translucent instance the transparent layer would only receive its clear: drawing it
// and shading it would cost as much as the opaque layer and change no pixel of the composed
// frame, which takes nothing from a layer whose opacity attachment holds no molecule.
void MoleculeRenderer::renderTransparencyFrame()
{
    if (computeOcclusionCulling) {
        // The occlusion test is timed under its own label in the pass timer.
        PassTimer::Scope timed(core->renderCosts().passTimer(), QStringLiteral("occlusion test"));
        proteinRenderer->renderProteinsOcclCull_Invisible(fboKey);
    }
    clearFrameUnlessProteinsClearIt();
    // With no protein data loaded the frame counts as having no translucent instance.
    const bool translucent = !proteinRenderer->dataEmpty() && proteinRenderer->hasTranslucentInstances();
    // This frame writes into the transparent layer, so the flag drops and the next frame without
    // translucent instances clears the layer again.
    if (translucent)
        transparentLayerClear = false;
    else
        clearTransparentLayer();
    // The translucent twin is drawn only when some instance is translucent.
    drawMolecules(translucent);
    postProcess(fboKey, translucent);
    overlayDebugViews();
}

void MoleculeRenderer::renderDefaultFrame()
{
    if (computeOcclusionCulling) {
        PassTimer::Scope timed(core->renderCosts().passTimer(), QStringLiteral("occlusion test"));
        proteinRenderer->renderProteinsOcclCull_Invisible(fboKey);
    }
    clearFrameUnlessProteinsClearIt();
    // Clears the transparent layer only on the first default frame after translucent frames or a
    // resize; the flag skips it otherwise.
    clearTransparentLayer();
    // Only the default path moves the cutting plane.
    animateCuttingPlane(frameCounter);
    // No translucent twin is drawn in the default frame.
    drawMolecules(false);
    postProcess(fboKey, false);
    overlayDebugViews();
}

// While something is selected and a style is chosen for the rest, the unselected proteins go
// into the secondary frame buffers instead of the molecule frame buffer, so the style can show
// them apart; otherwise the secondary frame buffers are cleared and every molecule is primary.
void MoleculeRenderer::drawMolecules(bool withTransparentTwin)
{
    // Decides once per frame whether proteins split into highlighted and unselected sets.
    const bool styled = secondaryPartsStyled();
    // Unstyled frames draw every protein into the molecule buffer; styled frames draw only the
    // highlighted ones there.
    const auto primary = styled ? ProteinRenderer::HighlightFilter::Highlighted : ProteinRenderer::HighlightFilter::All;
    PassTimer& timer = core->renderCosts().passTimer();
    if (!proteinRenderer->dataEmpty()) {
        {
            PassTimer::Scope timed(timer, QStringLiteral("protein culling"));
            // The sphere batches are built before the drawing pass that uses them.
            proteinRenderer->computeSphereBatches(0);
        }
        {
            PassTimer::Scope timed(timer, QStringLiteral("protein drawing"));
            // The boolean is false for the opaque molecule buffer and true for its -alpha twin
            // below.
            proteinRenderer->renderProteins(fboKey, false, primary);
        }
        if (withTransparentTwin) {
            PassTimer::Scope timed(timer, QStringLiteral("transparent protein drawing"));
            proteinRenderer->renderProteins(fboKey + "-alpha", true, primary);
        }
    }
    // Runs even without protein data: the style is then off, and the secondary buffers are cleared
    // instead of keeping last frame's picture.
    drawSecondaryParts(styled, withTransparentTwin);
    // Lipids and fibres go into the molecule buffer after the proteins; only proteins get a
    // translucent twin.
    if (!lipidRenderer->dataEmpty()) {
        PassTimer::Scope timed(timer, QStringLiteral("lipids"));
        lipidRenderer->computeLipidSphereBatches(0);
        lipidRenderer->renderLipids(fboKey);
    }
    // The default frame draws fibres too: a curve ingredient should not vanish when
    // transparency is switched off.
    if (!fiberRenderer->dataEmpty()) {
        PassTimer::Scope timed(timer, QStringLiteral("fibres"));
        fiberRenderer->renderCurveIngredients(fboKey);
    }
}

bool MoleculeRenderer::secondaryPartsStyled()
{
    // All three conditions must hold: a style that draws, loaded proteins, and a highlight in any
    // of the three renderers.
    return style != DontRender && !proteinRenderer->dataEmpty() && getSomethingIsSelected();
}

void MoleculeRenderer::drawSecondaryParts(bool styled, bool withTransparentTwin)
{
    // Both secondary buffers are cleared so that the style passes read no picture left from an
    // earlier styled frame.
    if (!styled) {
        clearMoleculeLayout("secondaryParts");
        clearMoleculeLayout("secondaryParts-alpha");
        return;
    }
    const auto unselected = ProteinRenderer::HighlightFilter::NotHighlighted;
    proteinRenderer->renderProteins("secondaryParts", false, unselected);
    // Without the twin the -alpha secondary buffer is cleared, so the transparent chain sees no
    // unselected proteins.
    if (withTransparentTwin)
        proteinRenderer->renderProteins("secondaryParts-alpha", true, unselected);
    else
        clearMoleculeLayout("secondaryParts-alpha");
}

void MoleculeRenderer::postProcess(const QString& key, bool withTransparentTwin)
{
    // Without the molecule buffer nothing is post-processed, the transparent layer included.
    QOpenGLFramebufferObject* molecules = requireFbo(key, "post-processing");
    if (!molecules)
        return;
    PassTimer& timer = core->renderCosts().passTimer();
    // Occlusion and shading write molecules_withSSAO, which the contour pass reads next.
    performSSAOPasses(molecules, "molecules_withSSAO");
    {
        PassTimer::Scope timed(timer, QStringLiteral("contours"));
        // Attachment 3 of the molecule buffer holds the instance ids the contours follow.
        performContoursPass(colourOf("molecules_withSSAO"), attachmentOf(core->fbo(key), 3),
                            "molecules_withContours");
    }
    {
        PassTimer::Scope timed(timer, QStringLiteral("secondary parts"));
        // The style decides how the unselected proteins are laid over the contoured picture.
        addSecondaryParts(core->fbo("molecules_withContours"), core->fbo("secondaryParts"), style,
                          "withSecondaryParts");
    }
    {
        PassTimer::Scope timed(timer, QStringLiteral("final frame"));
        // The final frame writes back into key, so the composed picture ends in attachment 0 of
        // the molecule buffer.
        performFadingInfoFinalFrame("withSecondaryParts", key);
    }
    // Opaque frames end here.
    if (!withTransparentTwin)
        return;

    // The translucent layer runs the same occlusion, contour and secondary chain into its own
    // -alpha buffers, but no final frame.
    const QString alphaKey = key + "-alpha";
    QOpenGLFramebufferObject* transparent = requireFbo(alphaKey, "transparency post-processing");
    if (!transparent)
        return;
    PassTimer::Scope timed(timer, QStringLiteral("transparent layer effects"));
    performSSAOPasses(transparent, "molecules_withSSAO-alpha");
    performContoursPass(colourOf("molecules_withSSAO-alpha"), attachmentOf(core->fbo(alphaKey), 3),
                        "molecules_withContours-alpha");
    addSecondaryParts(core->fbo("molecules_withContours-alpha"), core->fbo("secondaryParts-alpha"), style,
                      "withSecondaryParts-alpha");
    // Attachment 6 of the twin holds the layer's opacity; copyTransparency writes the shaded layer
    // back into the twin buffer.
    if (effects)
        effects->copyTransparency(attachmentOf(core->fbo(alphaKey), 6), colourOf("withSecondaryParts-alpha"),
                                  alphaKey);
}

// The depth and flag views belong over the finished picture: the final frame rewrites attachment
// 0 of the molecule frame buffer from the shaded chain, so a view drawn with the proteins would be
// lost. The flags are small cells, so they go over the depth view.
void MoleculeRenderer::overlayDebugViews()
{
    // Without proteins neither debug view has anything to show.
    if (proteinRenderer->dataEmpty())
        return;
    proteinRenderer->renderDepthCopyOverlay(fboKey);
    proteinRenderer->renderOcclusionBufferOverlay(fboKey);
}

// ---------------------------------------------------------------------------------------------
// Pass helpers
// ---------------------------------------------------------------------------------------------

QOpenGLFramebufferObject* MoleculeRenderer::requireFbo(const QString& name, const char* pass)
{
    // Returns null after logging; the warning repeats in each frame while the buffer is missing.
    QOpenGLFramebufferObject* framebuffer = core->fbo(name);
    if (!framebuffer)
        qWarning() << "MoleculeRenderer:" << pass << "skipped, frame buffer" << name << "is missing";
    return framebuffer;
}

bool MoleculeRenderer::bindProgram(const QString& name, const char* pass)
{
    QOpenGLShaderProgram* program = core->shader(name);
    // An unlinked program counts as missing, as does one never registered.
    if (!program || !program->isLinked()) {
        qWarning() << "MoleculeRenderer:" << pass << "skipped, program" << name << "is missing";
        return false;
    }
    // Callers then reach the bound program through core->latestShader and release it with
    // core->releaseShader.
    program->bind();
    return true;
}

unsigned int MoleculeRenderer::colourOf(const QString& fboName)
{
    // texture() is attachment 0; a missing buffer gives 0, which unbinds the unit it is bound to.
    QOpenGLFramebufferObject* framebuffer = core->fbo(fboName);
    return framebuffer ? framebuffer->texture() : 0;
}

unsigned int MoleculeRenderer::attachmentOf(QOpenGLFramebufferObject* framebuffer, int attachment) const
{
    if (!framebuffer)
        return 0;
    // textures() lists the colour attachments in order; an index past the end gives 0, e.g.
    // attachment 6 of a buffer with six textures.
    const QVector<GLuint> textures = framebuffer->textures();
    return attachment < textures.size() ? textures[attachment] : 0;
}

// ---------------------------------------------------------------------------------------------
// Passes: clear and manual copy
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::clearFrame()
{
    // Clears the molecule buffer's attachments 0 to 5 and its depth.
    clearMoleculeLayout(fboKey, "clearFrame");
}

// The protein drawing pass clears the molecule frame buffer to the same values before it draws:
// clearing it here as well would write every attachment twice.
void MoleculeRenderer::clearFrameUnlessProteinsClearIt()
{
    // With proteins loaded their drawing pass does the clearing, so it is skipped here.
    if (proteinRenderer->dataEmpty())
        clearFrame();
}

// The layer composition reads the transparent layer in every frame, its colour and its opacity
// attachment 6 alike: a frame that draws no translucent molecule must leave every attachment
// cleared, or the last translucent picture keeps showing over the molecules.
// The clear runs once after translucent frames or a resize, not in every frame without them.
void MoleculeRenderer::clearTransparentLayer()
{
    // Already cleared since the last translucent frame or resize: nothing to do.
    if (transparentLayerClear)
        return;
    const QString name = fboKey + "-alpha";
    QOpenGLFramebufferObject* framebuffer = requireFbo(name, "transparency");
    if (!framebuffer)
        return;
    // Every attachment of the twin is cleared, the opacity attachment 6 included;
    // clearMoleculeLayout caps the count at eight.
    clearMoleculeLayout(name, "transparency", int(framebuffer->textures().size()));
    // Set only after a clear took place, so a missing buffer is tried again next frame.
    transparentLayerClear = true;
}

// Clears the first colour and id attachments (0 to 5 unless told) to "nothing drawn" (-1, the
// colour to 0) and the depth.
void MoleculeRenderer::clearMoleculeLayout(const QString& name, const char* pass, int attachments)
{
    QOpenGLFramebufferObject* framebuffer = requireFbo(name, pass);
    if (!framebuffer)
        return;
    PassTimer::Scope timed(core->renderCosts().passTimer(), QStringLiteral("molecule clear"));
    QOpenGLFunctions_4_3_Core* f = gl43();
    framebuffer->bind();
    // Eight, the length of drawBuffers.
    const int maxAttachments = int(sizeof(drawBuffers) / sizeof(drawBuffers[0]));
    // The count is clamped so glDrawBuffers never reads past drawBuffers: 10 becomes 8 and 0
    // becomes 1.
    f->glDrawBuffers(std::clamp(attachments, 1, maxAttachments), drawBuffers);
    // -1 marks "nothing drawn" in the id channels; alpha 0 marks an empty colour.
    f->glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
    // The depth attachment is cleared together with the selected colour attachments.
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    framebuffer->release();
}

// Occlusion terms of 1 everywhere: the shading composite then shades without ambient occlusion.
void MoleculeRenderer::clearOcclusionTerms()
{
    // Both blurred terms are read by the shading composite, so both are filled.
    for (const char* name : {"ssaoBufferBlurred", "ssaoBuffer2Blurred"}) {
        QOpenGLFramebufferObject* framebuffer = requireFbo(name, "occlusion terms");
        if (!framebuffer)
            continue;
        QOpenGLFunctions_4_3_Core* f = gl43();
        framebuffer->bind();
        // Only attachment 0 holds the occlusion term.
        f->glDrawBuffer(GL_COLOR_ATTACHMENT0);
        f->glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
        framebuffer->release();
    }
}

void MoleculeRenderer::copyManualFBOtoMain(QString target)
{
    // Without the destination or the copy program the molecule buffer keeps what it held.
    QOpenGLFramebufferObject* destination = requireFbo(target, "copyManualFBOtoMain");
    if (!destination || !bindProgram("debug-molecules-fbo-copy", "copyManualFBOtoMain"))
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    // savedState lives to the end of the method, so its restoring runs after the draw and the
    // releases.
    const ScopedGLState savedState(ScopedGLState::Exit::DepthOn);
    destination->bind();
    // The copy writes six outputs, one per attachment 0 to 5.
    f->glDrawBuffers(6, drawBuffers);
    // The full-screen rectangle must reach every pixel and leave the depth attachment untouched.
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    // Texture unit i receives inputs[i], and the named sampler is pointed at that unit.
    const std::pair<const char*, unsigned int> inputs[] = {
        {"normalTex", manualNormalTexture},     {"atomIdTex", manualAtomIdTexture},
        {"instanceIdTex", manualInstanceIdTexture}, {"viewPosTex", manualViewPositionTexture},
        {"globalIdTex", manualGlobalIdTexture}, {"globalDepthTex", manualColourTexture}};
    QOpenGLShaderProgram* program = core->latestShader();
    for (unsigned int unit = 0; unit < 6; ++unit) {
        core->bindTexture(GL_TEXTURE_2D, inputs[unit].second, unit);
        program->setUniformValue(inputs[unit].first, GLint(unit));
    }
    core->drawFullscreenRectNew();
    destination->release();
    core->releaseShader();
}

// ---------------------------------------------------------------------------------------------
// Passes: ambient occlusion and shading
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::performSSAOPasses(QOpenGLFramebufferObject* source, QString target)
{
    // Both the source buffer and the effects object are needed before anything is written.
    if (!source || !effects) {
        qWarning() << "MoleculeRenderer: ambient occlusion skipped, no source frame buffer or effects object";
        return;
    }
    // Attachment 2 of the source holds eye-space positions and attachment 1 the normals.
    const unsigned int viewPositions = attachmentOf(source, 2);
    const unsigned int normals = attachmentOf(source, 1);
    PassTimer& timer = core->renderCosts().passTimer();
    // Two occlusion passes with separate radius, threshold, falloff and blur settings; each is
    // blurred with the view positions as its edge guide.
    if (enableSSAO) {
        {
            PassTimer::Scope timed(timer, QStringLiteral("ambient occlusion 1"));
            effects->ssao2(viewPositions, normals, projectionMatrix, "proteinsSSAObuffer", ssaoRadius, ssaoThreshold,
                           ssaoFalloff);
        }
        {
            PassTimer::Scope timed(timer, QStringLiteral("occlusion blur 1"));
            effects->ssaoBlur(colourOf("proteinsSSAObuffer"), viewPositions, ssaoBlurAmount, "ssaoBufferBlurred");
        }
        {
            PassTimer::Scope timed(timer, QStringLiteral("ambient occlusion 2"));
            effects->ssao2(viewPositions, normals, projectionMatrix, "proteinsSSAObuffer2", ssaoRadius2,
                           ssaoThreshold2, ssaoFalloff2);
        }
        {
            PassTimer::Scope timed(timer, QStringLiteral("occlusion blur 2"));
            effects->ssaoBlur(colourOf("proteinsSSAObuffer2"), viewPositions, ssaoBlurAmount2, "ssaoBuffer2Blurred");
        }
    } else {
        // With occlusion off, both terms become 1, so shading proceeds unoccluded.
        clearOcclusionTerms();
    }
    {
        PassTimer::Scope timed(timer, QStringLiteral("molecule depth copy"));
        // Shading reads depth from depthCopyTexture, so the source's depth must be copied there
        // first.
        copyDepthOf(source);
    }
    // This scope times everything to the end of the method.
    PassTimer::Scope timed(timer, QStringLiteral("shading"));

    // The grayscale mix, highlight progress and instance colouring settings are set on effects
    // before the composite reads them.
    effects->setGrayscaleMixAmount(grayscaleAmount);
    effects->setHighlightTransitionProgress(mCutPlaneCurrentPerc);
    effects->setUseInstanceColors(proteinRenderer->isInstanceColoringEnabled());
    // Attachment 0 is the colour, 4 the atom ids and 3 the instance ids of the source.
    shade(attachmentOf(source, 0), attachmentOf(source, 4), attachmentOf(source, 3), depthCopyTexture,
          getSomethingIsSelected(), backgroundColor, target);
}

// The shading composite over the blurred occlusion terms, with the renderers' info buffers.
void MoleculeRenderer::shade(unsigned int colour, unsigned int atomIds, unsigned int instanceIds, unsigned int depth,
                             bool somethingSelected, QVector4D clearColour, const QString& target)
{
    // The blurred terms are read by name, so whatever the last occlusion pass or
    // clearOcclusionTerms left in them is used.
    effects->ssaoCombine(nearPlane, farPlane, somethingSelected, colour, colourOf("ssaoBufferBlurred"),
                         colourOf("ssaoBuffer2Blurred"), atomIds, instanceIds, depth,
                         proteinRenderer->getProteinInstanceInfosGPUBuffer(),
                         proteinRenderer->getProteinIngredientInfosGPUBuffer(),
                         proteinRenderer->getProteinAtomInfosGPUBuffer(),
                         fiberRenderer->getFiberInstanceInfosGPUBuffer(),
                         lipidRenderer->getLipidInstanceHighlightsGPUBuffer(),
                         proteinRenderer->getProteinTypesColorsGPUBuffer(),
                         proteinRenderer->getProteinInstanceColorsGPUBuffer(), clearColour, target);
}

// The unselected molecules in their own colours, without occlusion, over a transparent clear:
// the ghosting style lays them faintly where no selected molecule covers them.
void MoleculeRenderer::shadeSecondaryParts(QOpenGLFramebufferObject* secondary)
{
    if (!effects)
        return;
    // Runs after the main shading has read the blurred terms, so setting them to 1 here leaves
    // molecules_withSSAO as it was.
    clearOcclusionTerms();
    // The secondary buffer's depth replaces the molecule depth in depthCopyTexture.
    copyDepthOf(secondary);
    // Nothing counts as selected and the clear is fully transparent, so pixels without an
    // unselected molecule stay empty.
    shade(attachmentOf(secondary, 0), attachmentOf(secondary, 4), attachmentOf(secondary, 3), depthCopyTexture, false,
          QVector4D(0.0f, 0.0f, 0.0f, 0.0f), "secondaryParts-shaded");
}

void MoleculeRenderer::copyDepthOf(QOpenGLFramebufferObject* source)
{
    // core's transfer helper copies the source's depth attachment into the shared texture.
    core->transfers().copyDepthToTexture(source, depthCopyTexture);
}

// The manual textures replace the molecule buffer's attachments, and the manual depth texture is
// read directly, so no depth copy is made.
void MoleculeRenderer::performSSAOPassesNew(QString target)
{
    if (!effects) {
        qWarning() << "MoleculeRenderer: ambient occlusion skipped, no effects object";
        return;
    }
    // The same two-pass occlusion as performSSAOPasses, without timers.
    if (enableSSAO) {
        effects->ssao2(manualViewPositionTexture, manualNormalTexture, projectionMatrix, "proteinsSSAObuffer",
                       ssaoRadius, ssaoThreshold, ssaoFalloff);
        effects->ssaoBlur(colourOf("proteinsSSAObuffer"), manualViewPositionTexture, ssaoBlurAmount,
                          "ssaoBufferBlurred");
        effects->ssao2(manualViewPositionTexture, manualNormalTexture, projectionMatrix, "proteinsSSAObuffer2",
                       ssaoRadius2, ssaoThreshold2, ssaoFalloff2);
        effects->ssaoBlur(colourOf("proteinsSSAObuffer2"), manualViewPositionTexture, ssaoBlurAmount2,
                          "ssaoBuffer2Blurred");
    } else {
        clearOcclusionTerms();
    }
    // The highlight transition progress is not set here; it keeps the value the last default or
    // transparency frame gave it.
    effects->setGrayscaleMixAmount(grayscaleAmount);
    effects->setUseInstanceColors(proteinRenderer->isInstanceColoringEnabled());
    // The colour comes from attachment 0 of the molecule buffer, where renderColors wrote it.
    shade(colourOf(fboKey), manualAtomIdTexture, manualInstanceIdTexture, manualDepthTexture, getSomethingIsSelected(),
          backgroundColor, target);
}

bool MoleculeRenderer::getSomethingIsSelected()
{
    // A highlight in any one of the three renderers counts.
    return proteinRenderer->getSomethingIsHighlighted() || lipidRenderer->getSomethingIsHighlighted()
           || fiberRenderer->getSomethingIsHighlighted();
}

// ---------------------------------------------------------------------------------------------
// Passes: contours and secondary parts
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::performContoursPass(unsigned int colourTexture, unsigned int instanceTexture, QString target)
{
    // Without effects the target keeps its earlier contents.
    if (effects)
        effects->proteinContour(colourTexture, instanceTexture, target);
}

void MoleculeRenderer::performContoursPassNew(unsigned int colourTexture, unsigned int instanceTexture,
                                              QString target)
{
    // Takes an integer instance-id texture, as the manual frame buffer holds.
    if (effects)
        effects->proteinContourIntTexture(colourTexture, instanceTexture, target);
}

void MoleculeRenderer::addSecondaryParts(QOpenGLFramebufferObject* main, QOpenGLFramebufferObject* secondary,
                                         UnselectedInstancesRenderingStyle renderingStyle, QString target)
{
    // Both the contoured picture and the secondary buffer are needed for any style.
    if (!main || !secondary) {
        qWarning() << "MoleculeRenderer: secondary parts skipped, a source frame buffer is missing";
        return;
    }
    // Attachment 0 of main is the picture the style is laid over.
    const unsigned int mainTexture = main->texture();
    // The global ids come from the manual frame buffer in the multi-draw path and from attachment
    // 5 of the molecule buffer otherwise.
    const unsigned int idTexture = newDrawcall ? manualGlobalIdTexture : attachmentOf(core->fbo(fboKey), 5);
    switch (renderingStyle) {
    // Ghosting shades the unselected proteins first, then lays them faintly over the picture.
    case Ghosting:
        shadeSecondaryParts(secondary);
        addGhostedParts(mainTexture, idTexture, secondary, target);
        break;
    // Contours draws the outlines of the unselected proteins, then blends them over the picture.
    case Contours:
        drawCurrentLevelMultiInstanceContours(secondary, "secondaryParts-styled");
        addSecondaryPartsContoured(main, core->fbo("secondaryParts-styled"), target);
        break;
    // No style: the picture goes unchanged into attachment 0 of the target.
    case DontRender:
        core->blit(mainTexture, requireFbo(target, "secondary parts"), 0);
        break;
    }
}

void MoleculeRenderer::addGhostedParts(unsigned int mainTexture, unsigned int idTexture,
                                       QOpenGLFramebufferObject* secondary, QString target)
{
    // Without the target or the ghosting program the target keeps what it held.
    QOpenGLFramebufferObject* destination = requireFbo(target, "ghosting");
    if (!destination || !bindProgram("simple-ghosting", "ghosting"))
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    const ScopedGLState savedState(ScopedGLState::Exit::DepthOnBlendingOff);
    destination->bind();
    // The target starts as opaque black before the quad is blended over it.
    f->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    // Blending weights the quad's output by its own alpha.
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QOpenGLShaderProgram* program = core->latestShader();
    // The ghosting program receives the background colour as a uniform.
    program->setUniformValue("bgColor", backgroundColor);
    // Unit 0 holds the solid picture, unit 1 the shaded unselected proteins, and unit 2 the solid
    // parts' ids.
    core->bindTexture(GL_TEXTURE_2D, mainTexture, 0);
    program->setUniformValue("solidPartsTex", 0);
    core->bindTexture(GL_TEXTURE_2D, colourOf("secondaryParts-shaded"), 1);
    program->setUniformValue("ghostedPartsTex", 1);
    core->bindTexture(GL_TEXTURE_2D, idTexture, 2);
    program->setUniformValue("solidPartsIDsTex", 2);
    core->drawFullscreenRectNew();
    core->releaseShader();
    destination->release();
    // The ids of the unselected proteins, attachment 5 of the secondary buffer, are blended into
    // the molecule buffer wherever the secondary pass drew.
    copyIdsIntoMoleculeFramebuffer(attachmentOf(secondary, 5));
}

void MoleculeRenderer::addSecondaryPartsContoured(QOpenGLFramebufferObject* main, QOpenGLFramebufferObject* styled,
                                                  QString target)
{
    // Without the target or the contour picture nothing is composed.
    QOpenGLFramebufferObject* destination = requireFbo(target, "contoured secondary parts");
    if (!destination || !styled)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    const ScopedGLState savedState(ScopedGLState::Exit::DepthOnBlendingOff);
    destination->bind();
    f->glDrawBuffer(GL_COLOR_ATTACHMENT0);
    f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glDisable(GL_DEPTH_TEST);
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    f->glDepthMask(GL_FALSE);
    // The main picture is drawn first, then the contour picture over it, blended by its alpha.
    core->bindTexture(GL_TEXTURE_2D, main->texture(), 0);
    core->drawFullscreenRectPassthrough();
    core->bindTexture(GL_TEXTURE_2D, styled->texture(), 0);
    core->drawFullscreenRectPassthrough();
    destination->release();
    // Attachment 1 of the contour picture holds the ids that the contour pass carried along.
    copyIdsIntoMoleculeFramebuffer(attachmentOf(styled, 1));
}

// Blends an id texture into attachment 5 of the molecule frame buffer: pixels where the source
// has alpha 0 (nothing drawn) keep the ids already there. The blending passes set their blend
// function themselves rather than rely on the overlay layers having left it so.
void MoleculeRenderer::copyIdsIntoMoleculeFramebuffer(unsigned int idTexture)
{
    QOpenGLFramebufferObject* molecules = requireFbo(fboKey, "secondary ids");
    if (!molecules)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    // The default ScopedGLState; the method sets the depth and blend state it needs itself.
    const ScopedGLState savedState;
    molecules->bind();
    // Only the id attachment 5 is written; the colour attachment 0 stays as it is.
    f->glDrawBuffer(GL_COLOR_ATTACHMENT5);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    core->bindTexture(GL_TEXTURE_2D, idTexture, 0);
    core->drawFullscreenRectPassthrough();
    molecules->release();
}

void MoleculeRenderer::drawCurrentLevelMultiInstanceContours(QOpenGLFramebufferObject* secondary, QString target)
{
    // Regions are built from the secondary buffer's instance ids (attachment 3) for the current
    // label level; attachment 1 of the regions buffer then feeds a white single-colour contour
    // pass.
    prepareContourRegions(attachmentOf(secondary, 3), currentHyperLabelId, "multiscale-contours-regions");
    if (effects)
        effects->contoursSingleColor(attachmentOf(core->fbo("multiscale-contours-regions"), 1),
                                     QVector4D(1.0f, 1.0f, 1.0f, 1.0f), target);
}

void MoleculeRenderer::ensureEmptyLabelingInfoBuffer()
{
    // The placeholder is made once and kept.
    if (emptyLabelingInfoBuffer != 0)
        return;
    emptyLabelingInfoBuffer = GLName(GLName::Kind::Buffer);
    // The region pass reads no labels from it (useLabels is 0); it only keeps binding 0 defined.
    core->copyArrayToBuffer(std::vector<QVector4D>{QVector4D(-1.0f, -1.0f, -1.0f, -1.0f)}, emptyLabelingInfoBuffer,
                            GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

void MoleculeRenderer::prepareContourRegions(unsigned int instanceTexture, int levelId, QString target)
{
    QOpenGLFramebufferObject* destination = requireFbo(target, "contour regions");
    if (!destination || !bindProgram("prepare-contour-regions", "contour regions"))
        return;
    // The placeholder is needed only while no labelling buffer is set.
    if (labelingInfoBuffer == 0)
        ensureEmptyLabelingInfoBuffer();
    QOpenGLFunctions_4_3_Core* f = gl43();
    const ScopedGLState savedState(ScopedGLState::Exit::DepthTestOn);
    destination->bind();
    f->glDisable(GL_DEPTH_TEST);
    // The pass writes the region attachment 0 and the id attachment 1.
    f->glDrawBuffers(2, drawBuffers);
    // The two attachments get different clear values, so each is cleared on its own with
    // glClearBufferfv.
    const GLfloat regionClear[] = {0.0f, 1.0f, 0.0f, 1.0f};
    const GLfloat idClear[] = {-1.0f, -1.0f, -1.0f, 1.0f};
    f->glClearBufferfv(GL_COLOR, 0, regionClear);
    f->glClearBufferfv(GL_COLOR, 1, idClear);
    core->bindTexture(GL_TEXTURE_2D, instanceTexture, 0);
    QOpenGLShaderProgram* program = core->latestShader();
    program->setUniformValue("instanceIdTex", 0);
    program->setUniformValue("currentLevelId", levelId);
    // 1 when a labelling buffer is set, 0 with the placeholder.
    program->setUniformValue("useLabels", GLint(labelingInfoBuffer != 0 ? 1 : 0));
    // Binding 0 always has a buffer: the labelling buffer or the placeholder.
    f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, labelingInfoBuffer ? labelingInfoBuffer : emptyLabelingInfoBuffer);
    core->drawFullscreenRectNew();
    // Unit 0 is unbound after the draw.
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    core->releaseShader();
    destination->release();
}

// ---------------------------------------------------------------------------------------------
// Passes: final frame
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::performFadingInfoFinalFrame(QString source, QString target)
{
    // All five buffers must exist before anything is drawn.
    QOpenGLFramebufferObject* molecules = requireFbo(fboKey, "final frame");
    QOpenGLFramebufferObject* copy = requireFbo("molecules-copy", "final frame");
    QOpenGLFramebufferObject* saved = requireFbo("savedLastClickFrame", "final frame");
    QOpenGLFramebufferObject* sourceFbo = requireFbo(source, "final frame");
    QOpenGLFramebufferObject* destination = requireFbo(target, "final frame");
    if (!molecules || !copy || !saved || !sourceFbo || !destination)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    const ScopedGLState savedState(ScopedGLState::Exit::DepthOn);
    // The molecule buffer's global ids (attachment 5) are copied into molecules-copy first, since
    // target may be the molecule buffer itself, whose attachment 5 is cleared and rewritten below.
    copy->bind();
    f->glDrawBuffer(GL_COLOR_ATTACHMENT1);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    core->bindTexture(GL_TEXTURE_2D, attachmentOf(molecules, 5), 0);
    core->drawFullscreenRectPassthrough();
    copy->release();

    // Without the combining program the ids are copied but the target is left as it was.
    if (!bindProgram("linear-combiner", "final frame"))
        return;
    destination->bind();
    // The combined picture goes to attachment 0 and the combined ids to attachment 5.
    const GLenum targets[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT5};
    f->glDrawBuffers(2, targets);
    // -1 marks pixels with no id before the quad is drawn.
    f->glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    QOpenGLShaderProgram* program = core->latestShader();
    // Passes 1 where the faded variant passes the current fade alpha.
    program->setUniformValue("uAlpha", 1.0f);
    // A is the frame saved at the last click, with its ids; B is this frame's picture, with the
    // ids copied above.
    const std::pair<const char*, unsigned int> inputs[] = {{"colorTexA", saved->texture()},
                                                           {"colorTexB", sourceFbo->texture()},
                                                           {"globalIdTexA", attachmentOf(saved, 1)},
                                                           {"globalIdTexB", attachmentOf(copy, 1)}};
    for (unsigned int unit = 0; unit < 4; ++unit) {
        core->bindTexture(GL_TEXTURE_2D, inputs[unit].second, unit);
        program->setUniformValue(inputs[unit].first, GLint(unit));
    }
    core->drawFullscreenRectNew();
    destination->release();
    core->releaseShader();
}

void MoleculeRenderer::copyPostProcessedImageToResultFBO2()
{
    // Indexed by style, so the order must follow the enum: Ghosting, Contours, DontRender.
    static const char* const styledSources[] = {"withGhostedParts", "withContouredParts", "molecules_withContours"};
    QOpenGLFramebufferObject* molecules = requireFbo(fboKey, "faded final frame");
    QOpenGLFramebufferObject* copy = requireFbo("molecules-copy", "faded final frame");
    QOpenGLFramebufferObject* saved = requireFbo("savedLastClickFrame", "faded final frame");
    QOpenGLFramebufferObject* styled = requireFbo(styledSources[style], "faded final frame");
    if (!molecules || !copy || !saved || !styled)
        return;
    QOpenGLFunctions_4_3_Core* f = gl43();
    const ScopedGLState savedState(ScopedGLState::Exit::DepthOn);
    copy->bind();
    f->glDrawBuffer(GL_COLOR_ATTACHMENT1);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    core->bindTexture(GL_TEXTURE_2D, attachmentOf(molecules, 5), 0);
    core->drawFullscreenRectPassthrough();
    copy->release();

    if (!bindProgram("linear-combiner", "faded final frame"))
        return;
    // Writes straight into the molecule buffer; its ids were copied out above.
    molecules->bind();
    const GLenum targets[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT5};
    f->glDrawBuffers(2, targets);
    f->glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
    // Depth is cleared here as well.
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f->glDisable(GL_DEPTH_TEST);
    f->glDepthMask(GL_FALSE);
    QOpenGLShaderProgram* program = core->latestShader();
    // The fade alpha weights the blend: 0.25 a quarter of the way through a fade.
    program->setUniformValue("uAlpha", mFadeCurrentAlpha);
    const std::pair<const char*, unsigned int> inputs[] = {{"colorTexA", saved->texture()},
                                                           {"colorTexB", styled->texture()},
                                                           {"globalIdTexA", attachmentOf(saved, 1)},
                                                           {"globalIdTexB", attachmentOf(copy, 1)}};
    for (unsigned int unit = 0; unit < 4; ++unit) {
        core->bindTexture(GL_TEXTURE_2D, inputs[unit].second, unit);
        program->setUniformValue(inputs[unit].first, GLint(unit));
    }
    core->drawFullscreenRectNew();
    molecules->release();
    core->releaseShader();
}

// ---------------------------------------------------------------------------------------------
// Commands and status display
// ---------------------------------------------------------------------------------------------

QString MoleculeRenderer::getName()
{
    // Commands carrying another receiver name are ignored by processCommand.
    return QStringLiteral("moleculerenderer");
}

// "set" and "get" take the settings below; "action" takes "select", which changes nothing;
// "render" and the rest take no keys.
bool MoleculeRenderer::acceptsKey(const QString& verb, const QString& key)
{
    // "select" is the only key an "action" takes.
    if (verb == QLatin1String("action"))
        return key == QLatin1String("select");
    // Only keys in the settings table are accepted for "set" and "get".
    return (verb == QLatin1String("set") || verb == QLatin1String("get")) && settings().contains(key);
}

QStringList MoleculeRenderer::settingKeys()
{
    return settings().keys();
}

CommandValueKind MoleculeRenderer::valueKind(const QString& verb, const QString& key)
{
    // Any verb other than "set" takes text.
    if (verb != QLatin1String("set"))
        return CommandValueKind::text();
    // An unknown key gets the kind of a default-constructed Setting, which QHash::value returns.
    return settings().value(key).kind;
}

QVariant MoleculeRenderer::processCommand(const Command& command)
{
    // "list" is answered with an empty value.
    if (command.command == "list")
        return QVariant();
    // An empty receiver reaches every plugin; a command for another one is ignored.
    if (!command.receiver.isEmpty() && command.receiver != getName())
        return QVariant();
    if (command.command == "get")
        return answerGet(command.args);
    if (command.command == "set") {
        // QMap keeps keys sorted, so settings apply in alphabetical order; unknown keys are
        // skipped.
        for (auto entry = command.args.constBegin(); entry != command.args.constEnd(); ++entry) {
            const auto setting = settings().constFind(entry.key());
            if (setting != settings().constEnd())
                setting->apply(*this, entry.value());
        }
        return QVariant();
    }
    // "render" answers with the molecule buffer's picture.
    if (command.command == "render")
        return renderImage();
    return QVariant();
}

// The keys of "set", the kind of value each takes, what it changes and what "get" answers; any
// other key is ignored.
const QHash<QString, MoleculeRenderer::Setting>& MoleculeRenderer::settings()
{
    using R = MoleculeRenderer;
    // The kinds and the table are built once, on the first call.
    static const CommandValueKind toggle = CommandValueKind::toggle();
    static const CommandValueKind number = CommandValueKind::number();
    // Each entry holds a value kind, a setter and a getter.
    static const QHash<QString, Setting> table = {
        {"useCustomColors",
         {toggle, [](R& r, const QVariant& v) { r.setUseCustomColors(v.toBool()); },
          [](const R& r) { return QVariant(r.getUseCustomColors()); }}},
        {"style", {styleValueKind(), [](R& r, const QVariant& v) { r.applyStyle(v); },
                   [](const R& r) { return QVariant(styleItemText(r.style)); }}},
        {"newDrawcall",
         {toggle, [](R& r, const QVariant& v) { r.newDrawcall = v.toBool(); },
          [](const R& r) { return QVariant(r.newDrawcall); }}},
        {"computeOcclusionColling",
         {toggle, [](R& r, const QVariant& v) { r.computeOcclusionCulling = v.toBool(); },
          [](const R& r) { return QVariant(r.computeOcclusionCulling); }}},
        {"useOcclusionCulling",
         {toggle,
          [](R& r, const QVariant& v) {
              r.useOcclusionCulling = v.toBool();
              // The protein renderer gets the same value, as the ImGui checkbox gives it.
              r.proteinRenderer->occlusionCulling = r.useOcclusionCulling;
          },
          [](const R& r) { return QVariant(r.useOcclusionCulling); }}},
        {"copyAllMoleculesToFbo",
         {toggle, [](R& r, const QVariant& v) { r.copyAllMoleculesToFbo = v.toBool(); },
          [](const R& r) { return QVariant(r.copyAllMoleculesToFbo); }}},
        {"visibilityFlagToCull",
         {number, [](R& r, const QVariant& v) { r.proteinRenderer->setVisibilityFlagToCull(v.toFloat()); },
          [](const R& r) { return QVariant(r.proteinRenderer->getVisibilityFlagToCull()); }}},
        {"ghosting",
         {toggle, [](R& r, const QVariant& v) { r.proteinRenderer->setGhosting(v.toBool()); },
          [](const R& r) { return QVariant(r.proteinRenderer->getGhosting()); }}},
        {"showDepth",
         {toggle, [](R& r, const QVariant& v) { r.proteinRenderer->setShowDepth(v.toBool()); },
          [](const R& r) { return QVariant(r.proteinRenderer->getShowDepth()); }}},
        // The form's "Cut Plane" number switches the occlusion-buffer view: 0 hides it, 1 to 16 show
        // it. Its "Show Occlusion Buffer" box sends a key of its own that nothing here takes. Only
        // whether the view is shown is kept, so "get" answers 1 or 0.
        {"cutPlane",
         {number, [](R& r, const QVariant& v) { r.proteinRenderer->setShowOcclusionBuffer(v.toBool()); },
          [](const R& r) { return QVariant(r.proteinRenderer->getShowOcclusionBuffer() ? 1 : 0); }}},
        {"enableSSAO",
         {toggle, [](R& r, const QVariant& v) { r.enableSSAO = v.toBool(); },
          [](const R& r) { return QVariant(r.enableSSAO); }}},
        {"enableContours",
         {toggle, [](R& r, const QVariant& v) { r.enableContours = v.toBool(); },
          [](const R& r) { return QVariant(r.enableContours); }}},
        {"enableSecondaryParts",
         {toggle, [](R& r, const QVariant& v) { r.enableSecondaryParts = v.toBool(); },
          [](const R& r) { return QVariant(r.enableSecondaryParts); }}},
        {"enableTransparency",
         {toggle, [](R& r, const QVariant& v) { r.enableTransparency = v.toBool(); },
          [](const R& r) { return QVariant(r.enableTransparency); }}},
    };
    return table;
}

// The first key that names a setting is answered, as forms answer "get".
QVariant MoleculeRenderer::answerGet(const QMap<QString, QVariant>& keys) const
{
    // QMap iterates in key order, so "first" means alphabetically first: {"style", "enableSSAO"}
    // answers enableSSAO.
    for (auto entry = keys.constBegin(); entry != keys.constEnd(); ++entry) {
        const auto setting = settings().constFind(entry.key());
        if (setting != settings().constEnd())
            return setting->read(*this);
    }
    return QVariant();
}

void MoleculeRenderer::applyStyle(const QVariant& value)
{
    bool known = true;
    // styleFromValue reports through known whether it recognised the value.
    style = styleFromValue(value, &known);
    if (!known)
        qWarning().noquote() << QStringLiteral("MoleculeRenderer: unknown style \"%1\" (ghosting, contours, don't "
                                               "render or 0 to 2); no style is drawn")
                                    .arg(value.toString());
}

QVariant MoleculeRenderer::renderImage()
{
    QOpenGLFramebufferObject* molecules = requireFbo(fboKey, "render command");
    if (!molecules)
        return QVariant();
    // Attachment 0 is read out flipped, into top-down row order.
    return QVariant(molecules->toImage(true, 0));
}

// The form starts from what the renderer does rather than from its own defaults (its "Ghosting"
// box is unticked while the renderer ghosts), so that what "get" reads from it is true and an
// answer typed back changes nothing.
void MoleculeRenderer::createWidget()
{
    // The form is made once.
    if (widget)
        return;
    widget = new MoleculeRendererWidget();
    QMap<QString, QVariant> values;
    // Every setting's current value is read, so the form shows what the renderer does.
    for (auto setting = settings().constBegin(); setting != settings().constEnd(); ++setting)
        values.insert(setting.key(), setting->read(*this));
    // The values reach the form as a "set" command naming this renderer.
    widget->processCommand(Command(this, QStringLiteral("set"), getName(), values));
}

MoleculeRendererWidget* MoleculeRenderer::getWidget() const
{
    return widget;
}

void MoleculeRenderer::createImGui()
{
    // A copy of the plane at this moment, used by both displays.
    const CutPlane plane = currentCutPlane;
    // With a form present the statuses go there and no ImGui window is drawn.
    if (widget) {
        auto vectorText = [](const QVector3D& v) {
            return QStringLiteral("(%1, %2, %3)").arg(v.x()).arg(v.y()).arg(v.z());
        };
        QVariantMap statuses;
        statuses["mFadeCurrentAlpha"] = mFadeCurrentAlpha;
        statuses["cutPlanePosition"] = vectorText(plane.position);
        statuses["cutPlaneNormal"] = vectorText(plane.normal);
        statuses["mCutPlaneCurrentPerc"] = mCutPlaneCurrentPerc;
        // The count becomes quint64 so that QVariant can hold it.
        statuses["proteinInstancesCount"] = quint64(proteinRenderer->getProteinInstanceInfos().size());
        statuses["sphereBatchesNum"] = proteinRenderer->getLatestDrawingBatchesNum();
        widget->updateStatuses(statuses);
        return;
    }
    // With no ImGui context nothing is drawn.
    if (!ImGui::GetCurrentContext())
        return;
    ImGui::Begin("MoleculeRenderer");
    int styleIndex = int(style);
    const char* items[] = {"Ghosting", "Contours", "Don't Render"};
    // style changes only when the combo reports a new choice.
    if (ImGui::Combo("Unselected - Style", &styleIndex, items, 3))
        style = UnselectedInstancesRenderingStyle(styleIndex);
    ImGui::Text("mFadeCurrentAlpha = %.5f", double(mFadeCurrentAlpha));
    ImGui::Checkbox("New Drawcall", &newDrawcall);
    ImGui::Checkbox("Compute Occlusion Culling", &computeOcclusionCulling);
    ImGui::Checkbox("Use Occlusion Culling", &useOcclusionCulling);
    // Copied each frame, so the checkbox reaches the protein renderer.
    proteinRenderer->occlusionCulling = useOcclusionCulling;
    ImGui::Checkbox("Copy all to molecules fbo", &copyAllMoleculesToFbo);
    ImGui::Text("CutPlane.position = (%f,%f,%f)", double(plane.position.x()), double(plane.position.y()),
                double(plane.position.z()));
    ImGui::Text("CutPlane.normal = (%f,%f,%f)", double(plane.normal.x()), double(plane.normal.y()),
                double(plane.normal.z()));
    ImGui::Text("mCutPlaneCurrentPerc = %f", double(mCutPlaneCurrentPerc));
    proteinRenderer->createImGui();
    lipidRenderer->createImGui();
    fiberRenderer->createImGui();
    const float frameRate = ImGui::GetIO().Framerate;
    // A rate of 0 shows 0 ms rather than dividing by zero; 60 FPS shows 16.667 ms.
    ImGui::Text("Application average %.3f ms/frame (%.1f FPS)", double(frameRate > 0.0f ? 1000.0f / frameRate : 0.0f),
                double(frameRate));
    ImGui::Text("Previous Frame Saved");
    // The saved frame is previewed at a fifth of the internal size by integer division: 1920 x
    // 1080 gives 384 x 216.
    if (QOpenGLFramebufferObject* saved = core->fbo("savedLastClickFrame"))
        ImGui::Image(reinterpret_cast<ImTextureID>(quintptr(saved->texture())),
                     ImVec2(float(core->internalWidth() / 5), float(core->internalHeight() / 5)), ImVec2(0, 0),
                     ImVec2(1, 1), ImVec4(1, 1, 1, 1), ImVec4(1, 1, 1, 128.0f / 255.0f));
    ImGui::End();
}

// The dump is made whole in memory and saved in one go, so a failed save leaves the old file as it
// was. The renderers write into an std::ofstream: its buffer is swapped for a string buffer.
void MoleculeRenderer::exportData(QString path)
{
    std::stringbuf dump(std::ios::out | std::ios::binary);
    std::ofstream stream;
    // std::ofstream's own rdbuf() takes no argument and hides the basic_ios setter, so the call
    // names std::ios to swap in the string buffer.
    stream.std::ios::rdbuf(&dump);
    proteinRenderer->dumpData(&stream);
    lipidRenderer->dumpData(&stream);
    fiberRenderer->dumpData(&stream);
    // Any failed write in the three dumps leaves the stream failed, and the save then reports
    // failure.
    const bool dumped = bool(stream);
    FileSaver::save(path, QStringLiteral("the molecule data"), [&](QIODevice& file) {
        const std::string bytes = dump.str();
        // The save succeeds only if the dump succeeded and every byte was written.
        return dumped && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    });
}

QSet<int> MoleculeRenderer::getAllInstancesAppearInIDFrameBuffer()
{
    QSet<int> instances;
    // Reads attachment 3 of the buffer named "molecules", not the one named by fboKey.
    for (const QVector4D& pixel : core->getTexturePixels("molecules", 3))
        if (pixel.x() > -1.0f)
            instances.insert(int(pixel.x()));
    return instances;
}

// ---------------------------------------------------------------------------------------------
// Fading and the cutting plane
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::initFading(int frame)
{
    // The fade counts from the given frame, starting fully transparent.
    fadeStarted = true;
    fadeStartFrame = frame;
    mFadeCurrentAlpha = 0.0f;
}

void MoleculeRenderer::computeFadingAlpha(int frame)
{
    if (!fadeStarted) {
        // Nothing fades before the first initFading: the fade counts as finished.
        fadingInProgress = false;
        mFadeCurrentAlpha = 1.0f;
        mCutPlaneCurrentPerc = 1.0f;
        return;
    }
    // Duration 30, start frame 100: frame 115 gives elapsed 15 and alpha 0.5.
    const int elapsed = frame - fadeStartFrame;
    // In progress from elapsed 0 to exactly fadeDuration: with duration 30, frame 130 still counts
    // and frame 131 does not.
    fadingInProgress = elapsed >= 0 && elapsed <= fadeDuration;
    mFadeCurrentAlpha = std::clamp(float(elapsed) / float(fadeDuration), 0.0f, 1.0f);
    // The cut progress follows the fade alpha while fading runs.
    mCutPlaneCurrentPerc = mFadeCurrentAlpha;
    // The signal fires only on the exact frame that reaches the duration; if fading is off on that
    // frame, no signal comes.
    if (elapsed == fadeDuration)
        emit cutFadingFinished();
}

bool MoleculeRenderer::fadingIsFinished() const
{
    // Reads the alpha alone, not fadingInProgress.
    return mFadeCurrentAlpha >= 1.0f;
}

bool MoleculeRenderer::isFadingInProgress() const
{
    // Unlike fadingInProgress, this reads the alpha and whether fading is switched on.
    return mFadeCurrentAlpha < 1.0f && canFade;
}

void MoleculeRenderer::setCanDoFadeTransition(bool on)
{
    canFade = on;
}

void MoleculeRenderer::setFadeAnimationDuration(int frames)
{
    // A duration of 0 would divide by zero in the fade step: one frame is the shortest fade.
    fadeDuration = std::max(1, frames);
}

void MoleculeRenderer::saveFrameAfterClick()
{
    QOpenGLFramebufferObject* molecules = requireFbo(fboKey, "saveFrameAfterClick");
    QOpenGLFramebufferObject* saved = requireFbo("savedLastClickFrame", "saveFrameAfterClick");
    if (!molecules || !saved)
        return;
    // Colour goes to attachment 0 and global ids to attachment 1 of savedLastClickFrame, where the
    // final frame reads them as input A.
    core->blit(attachmentOf(molecules, 0), saved, 0);
    core->blit(attachmentOf(molecules, 5), saved, 1);
}

void MoleculeRenderer::setTargetCutPlane(QVector3D position, QVector3D normal)
{
    // The animation starts from where the plane is now, even in mid-animation.
    startCutPlane = currentCutPlane;
    // CutPlane's member order puts the normal first.
    targetCutPlane = CutPlane{normal, position};
    mCutPlaneCurrentPerc = 0.0f;
    cutAnimationStartFrame = frameCounter;
    // A new target also restarts the fade.
    initiateCutAnim();
}

void MoleculeRenderer::setTargetCutPlane(CutPlane plane)
{
    setTargetCutPlane(plane.position, plane.normal);
}

void MoleculeRenderer::resetCuttingPlane(QVector3D position, QVector3D normal)
{
    // All three planes are made equal, so any running animation holds still at this plane.
    currentCutPlane = CutPlane{normal, position};
    startCutPlane = currentCutPlane;
    targetCutPlane = currentCutPlane;
}

void MoleculeRenderer::initiateCutAnim()
{
    initFading(frameCounter);
}

void MoleculeRenderer::animateCuttingPlane(int frame)
{
    const float elapsed = float(frame - cutAnimationStartFrame);
    // Duration 60, elapsed 30 gives t = 0.5; a duration of 0 counts as 1.
    const float t = std::clamp(elapsed / float(std::max(1, cutAnimationDuration)), 0.0f, 1.0f);
    mCutPlaneCurrentPerc = t;
    currentCutPlane.position = MathHelper::lerp(startCutPlane.position, targetCutPlane.position, t);
    // The normal is interpolated component-wise and not normalised: halfway between (1, 0, 0) and
    // (0, 1, 0) gives (0.5, 0.5, 0), of length about 0.707.
    currentCutPlane.normal = MathHelper::lerp(startCutPlane.normal, targetCutPlane.normal, t);
}

CutPlane MoleculeRenderer::getCutPlane() const
{
    return currentCutPlane;
}

float MoleculeRenderer::getCutProgress() const
{
    return mCutPlaneCurrentPerc;
}

// ---------------------------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::setMousePosition(QPoint position)
{
    mousePosition = position;
    proteinRenderer->setMousePosition(position);
}

void MoleculeRenderer::setNearPlane(float distance)
{
    // The near plane is kept for the shading composite and passed on to the protein renderer.
    nearPlane = distance;
    proteinRenderer->setNearPlane(distance);
}

void MoleculeRenderer::setFarPlane(float distance)
{
    farPlane = distance;
    proteinRenderer->setFarPlane(distance);
}

void MoleculeRenderer::setMainCamModelViewMatrix(QMatrix4x4& matrix)
{
    proteinRenderer->setMainCamModelViewMatrix(matrix);
    lipidRenderer->setMainCamModelViewMatrix(matrix);
}

void MoleculeRenderer::setDebugColorsOnOff(bool on)
{
    debugColors = on;
}

void MoleculeRenderer::setManualLODLevel(int level)
{
    manualLodLevel = level;
    proteinRenderer->setManualLODLevel(level);
    lipidRenderer->setManualLODLevel(level);
    fiberRenderer->setManualLODLevel(level);
}

void MoleculeRenderer::setNumLodLevels(int levels)
{
    numLodLevels = levels;
    proteinRenderer->setNumLodLevels(levels);
    lipidRenderer->setNumLodLevels(levels);
    fiberRenderer->setNumLodLevels(levels);
}

void MoleculeRenderer::enableDynamicLOD()
{
    dynamicLod = true;
}

void MoleculeRenderer::disableDynamicLOD()
{
    dynamicLod = false;
}

void MoleculeRenderer::setLodSettings(std::vector<QVector4D> rows)
{
    // The rows are kept here and passed to all three renderers.
    lodSettings = rows;
    proteinRenderer->setLodSettings(rows);
    lipidRenderer->setLodSettings(rows);
    fiberRenderer->setLodSettings(rows);
}

void MoleculeRenderer::setSSAOparameters(float radius, float threshold, float falloff, float blur, float radius2,
                                         float threshold2, float falloff2, float blur2)
{
    ssaoRadius = radius;
    ssaoThreshold = threshold;
    ssaoFalloff = falloff;
    ssaoBlurAmount = blur;
    ssaoRadius2 = radius2;
    ssaoThreshold2 = threshold2;
    ssaoFalloff2 = falloff2;
    ssaoBlurAmount2 = blur2;
}

void MoleculeRenderer::setBackgroundColor(QVector4D colour)
{
    backgroundColor = colour;
}

void MoleculeRenderer::setHighlightingGrayscaleAmount(float amount)
{
    grayscaleAmount = amount;
}

void MoleculeRenderer::setCurrentHyperLabelId(int id)
{
    currentHyperLabelId = id;
}

void MoleculeRenderer::setLabelingInfoGPUBuffer(unsigned int buffer)
{
    labelingInfoBuffer = buffer;
}

void MoleculeRenderer::setStyle(int value)
{
    // Out-of-range values become DontRender: 7 selects no style.
    style = value >= Ghosting && value <= DontRender ? UnselectedInstancesRenderingStyle(value) : DontRender;
}

int MoleculeRenderer::getStyle() const
{
    return style;
}

void MoleculeRenderer::setUseCustomColors(bool on)
{
    // Held only by effects: without it the choice is dropped and getUseCustomColors answers false.
    if (effects)
        effects->setUseExternalColor(on);
}

void MoleculeRenderer::setMolecularScaling(float scaling)
{
    proteinRenderer->setMolecularScaling(scaling);
    lipidRenderer->setMolecularScaling(scaling);
    fiberRenderer->setMolecularScaling(scaling);
}

int MoleculeRenderer::getFrameCounter() const
{
    return frameCounter;
}

bool MoleculeRenderer::getNewDrawcall() const
{
    return newDrawcall;
}

bool MoleculeRenderer::getComputeOcclusionCulling() const
{
    return computeOcclusionCulling;
}

bool MoleculeRenderer::getUseOcclusionCulling() const
{
    return useOcclusionCulling;
}

bool MoleculeRenderer::getCopyAllMoleculesToFbo() const
{
    return copyAllMoleculesToFbo;
}

bool MoleculeRenderer::getEnableSSAO() const
{
    return enableSSAO;
}

bool MoleculeRenderer::getEnableContours() const
{
    return enableContours;
}

bool MoleculeRenderer::getEnableSecondaryParts() const
{
    return enableSecondaryParts;
}

bool MoleculeRenderer::getEnableTransparency() const
{
    return enableTransparency;
}

bool MoleculeRenderer::getUseCustomColors() const
{
    return effects && effects->getUseExternalColor();
}

// ---------------------------------------------------------------------------------------------
// Forwarders to the three renderers
// ---------------------------------------------------------------------------------------------

void MoleculeRenderer::setVisibilityForAllProteins(float visibility)
{
    proteinRenderer->setVisibilityForAllProteins(visibility);
}

void MoleculeRenderer::setVisibilityForProteinInstances(QSet<MoleculeInstance*> instances, float visibility)
{
    proteinRenderer->setVisibilityForProteinInstances(instances, visibility);
}

void MoleculeRenderer::setVisibilityForProteinInstances(std::vector<int> indices, float visibility)
{
    proteinRenderer->setVisibilityForProteinInstances(indices, visibility);
}

void MoleculeRenderer::setVisibilityForProteinTypes(std::vector<int> types, float visibility)
{
    proteinRenderer->setVisibilityForProteinTypes(types, visibility);
}

bool MoleculeRenderer::isProteinInstanceVisible(int i)
{
    return proteinRenderer->isProteinInstanceVisible(i);
}

void MoleculeRenderer::setVisibilityForAllLipids(float visibility)
{
    lipidRenderer->setVisibilityForAllLipids(visibility);
}

void MoleculeRenderer::setVisibilityForLipidInstances(std::vector<int> indices, float visibility)
{
    lipidRenderer->setVisibilityForLipidInstances(indices, visibility);
}

void MoleculeRenderer::setVisibilityForLipidTypes(std::vector<int> types, float visibility)
{
    lipidRenderer->setVisibilityForLipidTypes(types, visibility);
}

void MoleculeRenderer::setVisibilityForAllFibers(float visibility)
{
    fiberRenderer->setVisibilityForAllFibers(visibility);
}

void MoleculeRenderer::setVisibilityForFiberInstances(std::vector<int> indices, float visibility)
{
    fiberRenderer->setVisibilityForFiberInstances(indices, visibility);
}

void MoleculeRenderer::setVisibilityForFiberTypes(std::vector<int> types, float visibility)
{
    fiberRenderer->setVisibilityForFiberTypes(types, visibility);
}

void MoleculeRenderer::setVisibilityForFiberControlPoints(std::vector<int> controlPoints, float visibility)
{
    fiberRenderer->setVisibilityForFiberControlPoints(controlPoints, visibility);
}

void MoleculeRenderer::highlightInstancesOfType(int type)
{
    proteinRenderer->highlightInstancesOfType(type);
}

void MoleculeRenderer::hightlightInstances(std::vector<int> indices)
{
    proteinRenderer->highlightInstances(indices);
}

void MoleculeRenderer::hightlightInstancesOfTypes(std::vector<int> types)
{
    proteinRenderer->highlightInstancesOfTypes(types);
}

void MoleculeRenderer::unhighlightAll()
{
    // The protein renderer's unhighlightAll takes an argument; the other two take none.
    proteinRenderer->unhighlightAll(true);
    lipidRenderer->unhighlightAll();
    fiberRenderer->unhighlightAll();
}

std::vector<int> MoleculeRenderer::filterInstances(int type)
{
    return proteinRenderer->filterInstances(type);
}

std::vector<int> MoleculeRenderer::filterInstances(std::vector<int> types)
{
    return proteinRenderer->filterInstances(types);
}

std::vector<int> MoleculeRenderer::filterLipidInstances(std::vector<int> types)
{
    return lipidRenderer->filterLipidInstances(types);
}

std::vector<int> MoleculeRenderer::filterCurveInstances(std::vector<int> types)
{
    return fiberRenderer->filterCurveInstances(types);
}

QVector4D MoleculeRenderer::getInstanceInfo(int i)
{
    return proteinRenderer->getInstanceInfo(i);
}

QVector3D MoleculeRenderer::getInstancePosition(int i)
{
    return proteinRenderer->getInstancePosition(i);
}

QVector3D MoleculeRenderer::getInstancePositionScaled(int i)
{
    return proteinRenderer->getInstancePositionScaled(i);
}

QVector3D MoleculeRenderer::getPositionScaled(QVector3D position)
{
    return proteinRenderer->getPositionScaled(position);
}

float MoleculeRenderer::getSizeScaled(float size)
{
    return proteinRenderer->getSizeScaled(size);
}

float MoleculeRenderer::getBoundingRadiusForIngredient(int type)
{
    return proteinRenderer->getBoundingRadiusForIngredient(type);
}

std::vector<QVector4D> MoleculeRenderer::getProteinInstanceInfos()
{
    return proteinRenderer->getProteinInstanceInfos();
}

std::vector<QVector4D> MoleculeRenderer::getProteinInstancePositions()
{
    return proteinRenderer->getProteinInstancePositions();
}

std::vector<QVector4D> MoleculeRenderer::getCpuProteinTypesColors()
{
    return proteinRenderer->getCpuProteinTypesColors();
}

std::vector<QString> MoleculeRenderer::getLoadedProteinIngredients()
{
    return proteinRenderer->getLoadedProteinIngredients();
}

std::map<int, int> MoleculeRenderer::getIngredientRepresentativesMap(std::vector<int> ids, QVector3D point)
{
    return proteinRenderer->getIngredientRepresentativesMap(ids, point);
}

std::vector<QVector4D> MoleculeRenderer::getLipidInstanceInfos()
{
    return lipidRenderer->getLipidInstanceInfos();
}

QVector3D MoleculeRenderer::getLipidInstancePositionScaled(int i)
{
    return lipidRenderer->getLipidInstancePositionScaled(i);
}

std::vector<QString> MoleculeRenderer::getLoadedLipidIngredients()
{
    return lipidRenderer->getLoadedLipidIngredients();
}

std::map<int, int> MoleculeRenderer::getLipidRepresentativesMap(std::vector<int> ids, QVector3D point)
{
    return lipidRenderer->getLipidRepresentativesMap(ids, point);
}

std::vector<QVector4D> MoleculeRenderer::getCurveInstanceInfos()
{
    return fiberRenderer->getCurveInstanceInfos();
}

std::vector<int> MoleculeRenderer::getControlPointsForFiberInstance(int fiber)
{
    return fiberRenderer->getControlPointsForFiberInstance(fiber);
}

std::vector<QVector3D> MoleculeRenderer::getControlPointsPositionsForFiberInstance(int fiber)
{
    return fiberRenderer->getControlPointsPositionsForFiberInstance(fiber);
}

std::vector<QString> MoleculeRenderer::getLoadedFiberIngredients()
{
    return fiberRenderer->getLoadedFiberIngredients();
}

std::map<int, int> MoleculeRenderer::getFiberRepresentativesMap(std::vector<int> fibers)
{
    return fiberRenderer->getFiberRepresentativesMap(fibers);
}

unsigned int MoleculeRenderer::getProteinInstanceInfosGPUBuffer()
{
    return proteinRenderer->getProteinInstanceInfosGPUBuffer();
}

unsigned int MoleculeRenderer::getProteinInstancePositionsGPUBuffer()
{
    return proteinRenderer->getProteinInstancePositionsGPUBuffer();
}

unsigned int MoleculeRenderer::getProteinBoundingSphereRadiiGPUBuffer()
{
    return proteinRenderer->getProteinBoundingSphereRadiiGPUBuffer();
}

void MoleculeRenderer::copyProteinInfoBufferToGPU()
{
    proteinRenderer->copyProteinInfoBufferToGPU();
}

void MoleculeRenderer::copyLipidInfoBufferToGPU()
{
    lipidRenderer->copyLipidInfoBufferToGPU();
}

void MoleculeRenderer::copyFiberInfoBufferToGPU()
{
    fiberRenderer->copyFiberInfoBufferToGPU();
}

void MoleculeRenderer::copyAllInfoBuffersToGPU()
{
    // Uploads proteins, lipids, then fibres.
    copyProteinInfoBufferToGPU();
    copyLipidInfoBufferToGPU();
    copyFiberInfoBufferToGPU();
}

void MoleculeRenderer::resetCut(std::vector<int> proteins, std::vector<int> lipids, std::vector<int> fibers,
                                bool flag)
{
    proteinRenderer->resetCut(proteins, flag);
    lipidRenderer->resetCut(lipids, flag);
    fiberRenderer->resetCut(fibers, flag);
    // The GPU copies are postponed; the caller checks getDelayedBufferCopy and runs
    // performDelayedBufferCopy.
    delayBuffersCopy();
}

void MoleculeRenderer::resetCut(std::vector<int> proteins, bool flag)
{
    proteinRenderer->resetCut(proteins, flag);
    delayBuffersCopy();
}

void MoleculeRenderer::delayBuffersCopy()
{
    delayedBufferCopy = true;
}

void MoleculeRenderer::performDelayedBufferCopy()
{
    // Uploads proteins, fibres, then lipids.
    copyProteinInfoBufferToGPU();
    copyFiberInfoBufferToGPU();
    copyLipidInfoBufferToGPU();
    // The flag is cleared only after all three uploads.
    delayedBufferCopy = false;
}

bool MoleculeRenderer::getDelayedBufferCopy() const
{
    return delayedBufferCopy;
}
