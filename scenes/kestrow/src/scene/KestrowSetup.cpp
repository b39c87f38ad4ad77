// Set-up of the modeling scene, in the order init runs it:
//   - OpenGL state log, named frame buffers, shader programs, depth textures, camera
//   - effects, preset editor and its values, molecule renderer, scene graph
//   - sample grid, max-depth buffer, managers, element library, model, selection and overlay
//   - orientation axes and scale bar buffers

#include "scene/Kestrow.h"

#include "commands/GuiHelper.h"
#include "core/SmoothCamera.h"
#include "core/DeferredPixelRead.h"
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "core/Util.h"
#include "curvegenerator/CurveGenerator.h"
#include "editor/Editor.h"
#include "editor/Value.h"
#include "gui/ImGuiWrapper.h"
#include "library/ElementsLibrary.h"
#include "library/ModelingLoader.h"
#include "modeling/DisplayUnits.h"
#include "modeling/ModelingIngredient.h"
#include "modeling/SkeletalModel.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/Group.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"
#include "scene/SceneManager.h"
#include "selection/SelectionsManager.h"

#include <QDebug>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QVector>
#include <imgui.h>
#include <vector>

namespace {

// Short aliases for the two colour formats used in the frame buffer table below.
constexpr GLenum rgba32f = GL_RGBA32F;
constexpr GLenum rgba = GL_RGBA;

// A named frame buffer and the formats of the extra colour attachments that createFrameBuffers
// adds to it, in the order listed.
struct FrameBufferSpec
{
    const char* name;
    std::vector<GLenum> extraAttachments;
};

// The frame buffers of the scene and of the core library's views, which look them up by name.
const std::vector<FrameBufferSpec>& frameBufferSpecs()
{
    // Built once, on the first call, and returned by reference. Other code finds these buffers by
    // name: the frame reads "molecules", "molecules-alpha", "modeling", "selections" and
    // "final-frame-combined", and the renderers are given "molecules" and "modeling" as their
    // keys. A renamed entry here must be renamed there too. "molecules" and "molecules-alpha" each
    // get six float attachments.
    static const std::vector<FrameBufferSpec> specs = {
        {"_", {}},
        {"molecules", std::vector<GLenum>(6, rgba32f)},
        {"molecules-alpha", std::vector<GLenum>(6, rgba32f)},
        {"labeling-result", {}},
        {"meshes", {rgba32f}},
        {"modeling", {rgba32f}},
        {"selections", {}},
        {"metaballs", {rgba, rgba, rgba, rgba32f}},
        {"final-frame-combined", {rgba32f, rgba32f}},
        {"fbo0", {}},
        {"fbo1", {rgba}},
        {"single-shot", {}},
    };
    return specs;
}

// A shader program name and its source files. registerShaders picks the addShader overload from
// the number of files; every entry in the table has one or two.
struct ShaderSpec
{
    const char* name;
    QStringList files;
};

const std::vector<ShaderSpec>& shaderSpecs()
{
    // Paths are relative to the shader root, which init sets just before registerShaders runs. The
    // frame looks up "max-depth-scattering" for the max-depth pass and "simple-wireframe" for the
    // axes and scale bar.
    static const std::vector<ShaderSpec> specs = {
        {"renderproteins",
         {"rendering/quenzel/proteins/renderproteins.vs", "rendering/quenzel/proteins/renderproteins.fs"}},
        {"renderlipids",
         {"rendering/quenzel/lipids/renderlipids.vs", "rendering/quenzel/lipids/renderlipids.fs"}},
        {"rendercurveingredients",
         {"rendering/quenzel/strands/rendercurve.vs", "rendering/quenzel/strands/rendercurve.fs"}},
        {"computespherebatches", {"rendering/quenzel/proteins/computespherebatches.compute"}},
        {"computelipidspherebatches", {"rendering/quenzel/lipids/computelipidspherebatches.compute"}},
        {"ssao2", {"effects/ssao.vs", "effects/ssao.fs"}},
        {"protein-contours", {"effects/ssao.vs", "effects/contour.fs"}},
        {"ssao-composite", {"effects/ssao.vs", "effects/ssao-composite.fs"}},
        {"ssao-composite-two-passes", {"effects/ssao.vs", "effects/ssao-composite-two-passes.fs"}},
        {"gaussx", {"effects/fullscreenrect.vs", "gaussx.fs"}},
        {"gaussx-edge-preserve", {"effects/fullscreenrect.vs", "gaussx-edge-preserving.fs"}},
        {"gaussy", {"effects/fullscreenrect.vs", "gaussy.fs"}},
        {"gaussy-edge-preserve", {"effects/fullscreenrect.vs", "gaussy-edge-preserving.fs"}},
        {"blit", {"effects/fullscreenrect.vs", "effects/blit.fs"}},
        {"mesh-new", {"rendering/mesh-new.vs", "rendering/mesh-new.fs"}},
        {"mesh-compose", {"effects/fullscreenrect.vs", "effects/compose.fs"}},
        {"metaballs", {"rendering/metaballs_vs.txt", "rendering/metaballs_fs.txt"}},
        {"metaballs-newer", {"rendering/metaballs-newer.vs", "rendering/metaballs-newer.fs"}},
        {"depth-composition", {"effects/fullscreenrect.vs", "modeling/depth-compose-modeling.fs"}},
        {"max-depth-scattering", {"effects/max-depth.vs", "effects/max-depth.fs"}},
        {"bfx", {"f_vs_new.txt", "bfx_fs_new.txt"}},
        {"bfy", {"f_vs_new.txt", "bfy_fs_new.txt"}},
        {"shading", {"s_vs_new.txt", "s_fs_new.txt"}},
        {"transfer-alpha", {"effects/fullscreenrect.vs", "transfer-alpha.fs"}},
        {"simple-wireframe", {"modeling/simple-on-screen.vs", "modeling/simple-on-screen.fs"}},
    };
    return specs;
}

// One editable preset value. addPresetValues walks the table in order and calls addTab and
// addGroup just before the row's value, so the order of the rows decides where each value appears.
struct PresetValueSpec
{
    const char* tab;   // non-null opens a new tab page
    const char* group; // non-null opens a new group
    const char* label;
    const char* key;
    // The default, range and scale are passed unchanged to the Value constructor.
    double defaultValue;
    double min;
    double max;
    double scale;
};

const std::vector<PresetValueSpec>& presetValueSpecs()
{
    // The keys must match the ones the frame reads every frame through getValue.
    // configureMoleculeRenderer builds the names "lod0End" to "lod3maxR" from a level number and a
    // suffix, so the four LOD levels must keep exactly these key patterns.
    static const std::vector<PresetValueSpec> specs = {
        {"Nano", "Controls", "Show Nanoscale", "showNanoscale", 0, 0, 1, 1},
        {nullptr, nullptr, "Scale", "currentScale", 0.0001, 0.0000001, 0.001, 1000000},
        {nullptr, nullptr, "Enable LOD", "enableLOD", 1, 0, 1, 1},
        {nullptr, nullptr, "Manual LOD Level", "manualLOD", 0, 0, 3, 1},
        {nullptr, nullptr, "Debug Colors On?", "debugColors", 0, 0, 1, 1},
        {nullptr, nullptr, "Near Plane", "nearPlaneNano", 0.01048, 0.0001, 1, 100000},
        {nullptr, nullptr, "Far Plane", "farPlaneNano", 16, 0.1, 16, 1000},
        {nullptr, "SSAO First Pass", "Radius", "ssao1radius", 0.008, 0.001, 0.01, 100000},
        {nullptr, nullptr, "Threshold", "ssao1threshold", 3.88505, 0.001, 10, 100000},
        {nullptr, nullptr, "Fall-Off", "ssao1falloff", 0.0833, 0.001, 10, 100000},
        {nullptr, nullptr, "Blur Radius", "ssao1blur", 5.65, 0.1, 10, 100},
        {nullptr, "SSAO Second Pass", "Radius", "ssao2radius", 0.008, 0.001, 0.1, 100000},
        {nullptr, nullptr, "Threshold", "ssao2threshold", 2.05714, 0.001, 10, 100000},
        {nullptr, nullptr, "Fall-Off", "ssao2falloff", 0.15188, 0.001, 10, 100000},
        {nullptr, nullptr, "Blur Radius", "ssao2blur", 2.24, 0.1, 10, 100},
        {"LOD settings", "Level 0", "End Range", "lod0End", 2.31142, 0, 5, 100000},
        {nullptr, nullptr, "Min R", "lod0minR", 0, 0, 20, 100000},
        {nullptr, nullptr, "Max R", "lod0maxR", 2.49351, 0, 20, 100000},
        {nullptr, "Level 1", "End Range", "lod1End", 2.50173, 0, 5, 100000},
        {nullptr, nullptr, "Min R", "lod1minR", 3.11688, 0, 20, 100000},
        {nullptr, nullptr, "Max R", "lod1maxR", 5.19481, 0, 20, 100000},
        {nullptr, "Level 2", "End Range", "lod2End", 2.71429, 0, 5, 100000},
        {nullptr, nullptr, "Min R", "lod2minR", 5.4026, 0, 20, 100000},
        {nullptr, nullptr, "Max R", "lod2maxR", 9.09091, 0, 20, 100000},
        {nullptr, "Level 3", "End Range", "lod3End", 5, 0, 5, 100000},
        {nullptr, nullptr, "Min R", "lod3minR", 9.03896, 0, 20, 100000},
        {nullptr, nullptr, "Max R", "lod3maxR", 9.03896, 0, 20, 100000},
        {"Multiscale Camera", "Debug", "Scene Size Factor", "sceneSizeFactor", 0, -15, 50, 10000},
    };
    return specs;
}

// The library's root folder; createLibrary resolves its file and folder names against it.
// loadModel passes its own literal path instead.
const QString dataPath = QStringLiteral("data/modeling/");

} // namespace

// The order of calls matters. The shader path is set before the shaders are registered. The camera
// and the renderer exist before the managers, which take both. The managers exist before the
// library, which takes two of them. The library is loaded before the model, whose loader needs its
// ingredients. The read-backs are created last but before the first frame, because render uses
// them on every frame.
void Kestrow::init()
{
    logOpenGLState();
    createFrameBuffers();
    core->setShaderPath(Util::shaderRoot());
    registerShaders();
    // These two buffers are added with no extra attachments and sit outside the table.
    core->addFbo(QStringLiteral("fbo1c"));
    core->addFbo(QStringLiteral("fbo0c"));
    createDepthTextures();
    createCamera();
    createRendererEditorAndGraph();
    createGridBuffer();
    createMaxDepthFbo();
    createManagers();
    // The frame clears its output with this colour and passes it to the combine step and the
    // molecule renderer.
    setBackgroundColor(QVector4D(13 / 255.0f, 28 / 255.0f, 36 / 255.0f, 1.0f));
    createLibrary();
    loadModel(sceneGraph);
    createSelectionsOverlayAndHelper();
    createAxesAndScaleBarBuffers();
    createReadbacks();
}

// pixelUnderMouse feeds the status bar's pixel value; the other two feed the hover, one for the
// skeleton ids of the "modeling" layer and one for the instance id of the "molecules" layer.
void Kestrow::createReadbacks()
{
    pixelUnderMouse = new DeferredPixelRead(core);
    hoveredSkeletonRead = new DeferredPixelRead(core);
    hoveredInstanceRead = new DeferredPixelRead(core);
}

void Kestrow::logOpenGLState()
{
    // Any error left pending from before init is printed here, so it is not mistaken for one that
    // init caused.
    qDebug() << "init" << core->glGetError();
    GLint major = 0;
    GLint minor = 0;
    core->glGetIntegerv(GL_MAJOR_VERSION, &major);
    core->glGetIntegerv(GL_MINOR_VERSION, &minor);
    qDebug().noquote() << QStringLiteral("OpenGL version: %1 %2").arg(major).arg(minor);
}

void Kestrow::createFrameBuffers()
{
    for (const FrameBufferSpec& spec : frameBufferSpecs()) {
        const QString name = QString::fromLatin1(spec.name);
        core->addFbo(name);
        // Attachments are added after the buffer, in the order they are listed.
        for (GLenum format : spec.extraAttachments)
            core->addColorAttachment(name, format);
    }
}

void Kestrow::registerShaders()
{
    for (const ShaderSpec& spec : shaderSpecs()) {
        const QString name = QString::fromLatin1(spec.name);
        const QStringList& files = spec.files;
        if (files.size() == 1)
            core->addShader(name, files[0]);
        else if (files.size() == 2)
            core->addShader(name, files[0], files[1]);
        else
            core->addShader(name, files[0], files[1], files[2], files[3], files[4]);
    }
}

// No storage yet: the frame gives the textures the internal size.
void Kestrow::createDepthTextures()
{
    // Nearest filtering returns each depth sample as stored, with no blending between neighbouring
    // pixels, and clamping keeps lookups past the edge on the border texels. The returned GLName
    // owns the texture.
    auto createNearestClampedTexture = [this]() {
        GLName texture(GLName::Kind::Texture);
        core->glBindTexture(GL_TEXTURE_2D, texture);
        core->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        core->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        core->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        core->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    };
    for (int i = 0; i < 4; ++i) {
        qDebug() << "creating depth texture #" << i;
        // The owners array keeps the textures alive, and depthTextures holds the same plain names
        // for GL calls. Index i follows the layer order of copyLayerDepths, so runMaxDepthPass's
        // use of index 1 reads the "modeling" depth.
        depthTextureOwners[size_t(i)] = createNearestClampedTexture();
        depthTextures[i] = depthTextureOwners[size_t(i)];
        // The error check runs after every texture, so a failure can be tied to its index.
        if (const GLenum error = core->glGetError())
            qWarning() << "error code:" << error;
    }
    combinedDepthTexture = createNearestClampedTexture();
    // Unbinds the texture, so later texture calls in init cannot change the last one made here.
    core->glBindTexture(GL_TEXTURE_2D, 0);
}

void Kestrow::createCamera()
{
    const int width = core->internalWidth();
    const int height = core->internalHeight();
    // The viewport and screen ratio are taken from the current internal size; stepCamera sets both
    // again on every frame, and configureMoleculeRenderer sets near and far from the editor.
    camera = own(new SmoothCamera(QVector3D(0.0f, 0.0f, 0.2f), QQuaternion::fromAxisAndAngle(0.0f, 1.0f, 0.0f, 180.0f),
                              0.1f, 16.0f, 20.0f, QRect(0, 0, width, height), float(width) / float(height)));
}

void Kestrow::createRendererEditorAndGraph()
{
    effects = own(new ScreenSpaceEffects(core));
    editor = new Editor();
    moleculeRenderer = own(new MoleculeRenderer(core));
    moleculeRenderer->setEffects(effects);
    // The key must match a name in the frame buffer table.
    moleculeRenderer->setFboKey(QStringLiteral("molecules"));
    moleculeRenderer->disableDynamicLOD();
    moleculeRenderer->getProteinRenderer()->useImGuizmoCoordinateRotations(true);
    addPresetValues();
    editor->addStretches();
    connect(editor.data(), &Editor::presetChanged, this, &Kestrow::changePreset);
    // -1 means no blend is running; blendPreset returns at once until a preset change sets a start
    // time.
    presetBlendStart = -1;
    sceneGraph = own(new SceneGraph(core));
    sceneGraph->setScaleFactor(float(editor->getValue(QStringLiteral("sceneSizeFactor"))));
    moleculeRenderer->setSceneGraph(sceneGraph);
}

void Kestrow::addPresetValues()
{
    for (const PresetValueSpec& spec : presetValueSpecs()) {
        if (spec.tab)
            editor->addTab(QString::fromLatin1(spec.tab));
        if (spec.group)
            editor->addGroup(QString::fromLatin1(spec.group));
        editor->addValue(QString::fromLatin1(spec.key),
                         new Value(QString::fromLatin1(spec.label), spec.defaultValue, spec.min, spec.max, spec.scale));
    }
}

// One point per pixel centre of a 512 x 512 raster in normalised device coordinates.
void Kestrow::createGridBuffer()
{
    // Must stay equal to the frame's gridPointCount (512 × 512), which is how many points
    // glDrawArrays draws. step = 2/512 = 0.00390625, so the first centre is -1 + 0.001953125 =
    // -0.998046875 and the last (i = 511) is 0.998046875. Here i gives x and j gives y.
    constexpr int side = 512;
    constexpr float step = 2.0f / side;
    std::vector<float> points;
    points.reserve(size_t(side) * side * 3);
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            points.push_back(-1.0f + step / 2 + i * step);
            points.push_back(-1.0f + step / 2 + j * step);
            points.push_back(0.0f);
        }
    }
    gridBuffer = QOpenGLBuffer(QOpenGLBuffer::VertexBuffer);
    gridBuffer.create();
    gridBuffer.bind();
    // 512 × 512 × 3 floats is 786432 floats, or 3145728 bytes, which fits in int.
    gridBuffer.allocate(points.data(), int(points.size() * sizeof(float)));
    gridBuffer.release();
}

// Its depth starts at the far plane, so the first sample the pass scatters is kept.
void Kestrow::createMaxDepthFbo()
{
    maxDepthFbo = new QOpenGLFramebufferObject(1, 1, QOpenGLFramebufferObject::CombinedDepthStencil, GL_TEXTURE_2D);
    maxDepthFbo->bind();
    // The clear depth value stays part of the context's state, so later depth clears in this
    // context also use 1.0 unless they set it again.
    core->glClearDepthf(1.0f);
    core->glClear(GL_DEPTH_BUFFER_BIT);
    maxDepthFbo->release();
}

void Kestrow::createManagers()
{
    sceneManager = own(new SceneManager(core));
    curveGenerator = own(new CurveGenerator(core));
    textRenderer = own(new TextRenderer(core));
    // Turns the text renderer's debug labels off before the rules and selection managers are given
    // it.
    textRenderer->setDrawDebugLabels(false);
    rulesManager =
        own(new RulesManager(core, moleculeRenderer->getProteinRenderer(), curveGenerator, camera, textRenderer));
    // The frame copies this layer's depth into depthTextures[1], which the max-depth pass reads.
    rulesManager->setFboKey(QStringLiteral("modeling"));
}

void Kestrow::createLibrary()
{
    // Needs the scene manager and the rules manager, so createManagers must run first.
    elementsLibrary = own(new ElementsLibrary(core, moleculeRenderer->getProteinRenderer(), sceneManager, rulesManager));
    elementsLibrary->setPath(dataPath);
    elementsLibrary->loadLibrary(QStringLiteral("modeling-elements-library.json"));
    elementsLibrary->loadModels(QStringLiteral("models/"));
    elementsLibrary->loadMeshes(QStringLiteral("meshes/"));
    // The library and the rules manager refer to each other; this gives the rules manager its side
    // of the link.
    rulesManager->setElementsLibrary(elementsLibrary);
    connect(elementsLibrary, &ElementsLibrary::modelsAdded, this, &Kestrow::frameModels);
    // A single loaded model is wrapped in a one-element list, so both signals go through
    // frameModels.
    connect(rulesManager, &RulesManager::modelLoaded, this, [this](SkeletalModel* model) { frameModels({model}); });
}

void Kestrow::loadModel(SceneGraph* graph)
{
    {
        // The loader is scoped, so it is destroyed once its data has been uploaded and before the
        // renderer's scaling is set.
        ModelingLoader loader(core);
        loader.loadModeling(QStringLiteral("data/modeling"), elementsLibrary->getIngredients());
        loader.uploadData(moleculeRenderer, false);
    }
    // The frame's scale bar reads this molecular scaling back through the protein renderer.
    moleculeRenderer->setMolecularScaling(0.0003f);
    displayScaleFactor = 300.0f;
    auto* model = new MolecularModel("model", QVector3D(-0.05f, 0.0f, 0.0f), QQuaternion(), QVector3D(1, 1, 1));
    graph->insert(model, graph->getRoot());
    // The renderer learns of the instance through its global id and its transform at insertion.
    // The connection on the next line keeps that transform in step with later changes to the
    // graph.
    moleculeRenderer->addModelInstance(model->getGlobalID(), model->getTransformationMatrix());
    connect(graph, &SceneGraph::sceneGraphChanged, moleculeRenderer, &MoleculeRenderer::updateObjectTransforms);
    // Called after the instance is added, as the last step of loading.
    moleculeRenderer->finishedLoading();
}

void Kestrow::createSelectionsOverlayAndHelper()
{
    // Takes the library, the camera and the text renderer, so it is made after all three.
    selectionsManager = own(new SelectionsManager(core, moleculeRenderer->getProteinRenderer(), rulesManager,
                                                  elementsLibrary, camera, textRenderer));
    // One set of transform handles for both: the rules engine tests the handles the selection drags.
    rulesManager->setGizmoKit(selectionsManager->getGizmoKit());
    imgui = own(new ImGuiWrapper(core));
    // Makes the overlay's context the current ImGui one. The input handlers and the frame call
    // ImGui functions that act on whatever context is current.
    ImGui::SetCurrentContext(imgui->getContext());
    guiHelper = own(new GuiHelper());
    // Each dialog hook captures this and forwards its call to guiHelper, so the hooks are only
    // usable while guiHelper exists.
    menuDialogs.fileForWriting = [this](const QString& filter, const QString& defaultSuffix) {
        return guiHelper->selectFileForWriting(filter, defaultSuffix);
    };
    menuDialogs.fileForReading = [this](const QString& filter) { return guiHelper->selectFileForReading(filter); };
    menuDialogs.dirForSaving = [this]() { return guiHelper->selectDirForSaving(); };
    menuDialogs.chooseFile = [this](const QString& caption, const QString& filter, const QString& defaultSuffix) {
        return guiHelper->chooseFileDialog(nullptr, caption, filter, defaultSuffix);
    };
}

namespace {

QOpenGLBuffer* createStaticBuffer(QOpenGLBuffer::Type type, const void* data, int bytes)
{
    // The usage pattern is set before allocate, which is the point where it takes effect. The
    // buffer is left unbound when it is returned.
    auto* buffer = new QOpenGLBuffer(type);
    buffer->setUsagePattern(QOpenGLBuffer::StaticDraw);
    buffer->create();
    buffer->bind();
    buffer->allocate(data, bytes);
    buffer->release();
    return buffer;
}

} // namespace

// Six vertices of seven floats each (position, colour), drawn as three line segments.
void Kestrow::createAxesAndScaleBarBuffers()
{
    // The axis length, in the units of the axes' orthographic projection. Each vertex is seven
    // floats, or 28 bytes: position at offset 0 and colour at offset 12. drawOnScreenLines uses
    // exactly this stride and these offsets. In axes, the x axis is red, y is green and z is blue.
    constexpr float L = 0.06f;
    const float axes[] = {
        0, 0, 0, 1, 0, 0, 1, L, 0, 0, 1, 0, 0, 1, //
        0, 0, 0, 0, 1, 0, 1, 0, L, 0, 0, 1, 0, 1, //
        0, 0, 0, 0, 0, 1, 1, 0, 0, L, 0, 0, 1, 1,
    };
    // These are only the starting contents. renderScaleBar reallocates this buffer on every frame
    // with the bar's real length and a colour chosen against the background.
    const float scaleBar[] = {
        0, 0,         0, 1, 1, 1, 1, L, 0,        0, 1, 1, 1, 1, //
        0, -0.2f * L, 0, 1, 1, 1, 1, 0, 0.2f * L, 0, 1, 1, 1, 1, //
        L, -0.2f * L, 0, 1, 1, 1, 1, L, 0.2f * L, 0, 1, 1, 1, 1,
    };
    // Both shapes draw six indices as GL_LINES, which makes three segments. They get separate
    // index buffers because drawOnScreenLines binds a vertex buffer and an index buffer as a pair.
    const unsigned int indices[] = {0, 1, 2, 3, 4, 5};
    axesVertexBuffer = createStaticBuffer(QOpenGLBuffer::VertexBuffer, axes, sizeof(axes));
    axesIndexBuffer = createStaticBuffer(QOpenGLBuffer::IndexBuffer, indices, sizeof(indices));
    scaleBarVertexBuffer = createStaticBuffer(QOpenGLBuffer::VertexBuffer, scaleBar, sizeof(scaleBar));
    scaleBarIndexBuffer = createStaticBuffer(QOpenGLBuffer::IndexBuffer, indices, sizeof(indices));
}
