/*
 * Loads the genome text files into CPU arrays, uploads them into six storage buffers and draws the
 * territories in one tessellated draw. loadTerritories must run first: it reads the centres before
 * the loci, because the loci need the centre count, and uploads only when there are centres.
 * render then resets the seventh buffer, a four-word draw command, and draws into the view's frame
 * buffer with storage binding i taken from buffer slot i. The setters only store values that
 * setUniforms passes on at the next draw.
 */
#include "plugins/views/ChromosomeRenderer.h"

#include "core/Tavrin.h"
#include "plugins/views/LociSelection.h"
#include "plugins/views/TerritoryFileReader.h"

#include <QDir>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <cstring>

namespace {
// renderTerritories refuses a frame buffer with fewer colour attachments than this, because
// glDrawBuffers enables this many.
const int territoryAttachments = 5;
// Draw command of buffer 7: vertex count, instance count, first vertex, base instance.
const GLuint emptyDrawCommand[4] = {0, 1, 0, 0};
}

// ---------------------------------------------------------------------------------------------
// Construction and GPU buffers
// ---------------------------------------------------------------------------------------------

ChromosomeRenderer::ChromosomeRenderer(Tavrin* core)
    : MViewPlugin(core)
    , fixedMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)
{
    // Runs in the constructor, so every buffer slot holds a name before loadTerritories uploads
    // into it or render maps the draw command.
    createGPUBuffers();
}

ChromosomeRenderer::~ChromosomeRenderer() = default;

void ChromosomeRenderer::createGPUBuffers()
{
    QOpenGLFunctions_4_3_Core* functions = gl43();
    // All seven slots get a buffer, DrawCommand included.
    for (GLName& buffer : buffers)
        buffer = GLName(GLName::Kind::Buffer);
    functions->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffers[DrawCommand]);
    // Allocates exactly the 16 bytes of emptyDrawCommand; resetIndirectCommandBuffer later maps
    // this same size, which must not exceed the allocation.
    functions->glBufferData(GL_DRAW_INDIRECT_BUFFER, sizeof(emptyDrawCommand), emptyDrawCommand, GL_DYNAMIC_DRAW);
    functions->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ChromosomeRenderer::copyDataToGPU()
{
    // Each array goes into the slot of its name; renderTerritories binds slot i to storage binding
    // i, so the enum order, Centres at 0 up to Colours at 5, is the binding layout the program
    // sees.
    core->copyArrayToBuffer(chromosomeCentres, buffers[Centres], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    core->copyArrayToBuffer(loci, buffers[Loci], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    core->copyArrayToBuffer(lociRanges, buffers[LociRanges], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    core->copyArrayToBuffer(blobDistances, buffers[BlobDistances], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    core->copyArrayToBuffer(blobDirections, buffers[BlobDirections], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
    core->copyArrayToBuffer(territoryColors, buffers[Colours], GL_SHADER_STORAGE_BUFFER, GL_STATIC_READ);
}

// ---------------------------------------------------------------------------------------------
// Loading the text files
// ---------------------------------------------------------------------------------------------

QString ChromosomeRenderer::inWorkingDirectory(const QString& path)
{
    // Plain concatenation with no separator, so the path must start with '/': "/data/loci_pos.txt"
    // on a current path "/home/u" gives "/home/u/data/loci_pos.txt".
    return QDir::currentPath() + path;
}

void ChromosomeRenderer::loadTerritories()
{
    // Centres come first because loadLociPositions sizes its work by the number of centres read
    // here.
    loadTerritoryPositions(QStringLiteral("/data/chromosome_center_pos.txt"));
    loadLociPositions(QStringLiteral("/data/loci_pos.txt"));
    loadTerritoryBlobsDistances(QStringLiteral("/data/territory-blob-dist.txt"));
    loadTerritoryBlobsDirections(QStringLiteral("/data/territory-blob-dir.txt"));
    loadTerritoryColors(QStringLiteral("/data/territory-col.txt"));
    // With no centres nothing is uploaded, and render draws nothing for the same test.
    if (!chromosomeCentres.empty())
        copyDataToGPU();
}

void ChromosomeRenderer::loadTerritoryPositions(QString path)
{
    chromosomeCentres = TerritoryFileReader::readCentres(inWorkingDirectory(path));
}

void ChromosomeRenderer::loadLociPositions(QString path)
{
    const std::vector<QVector4D> allLoci =
        TerritoryFileReader::readLoci(inWorkingDirectory(path), int(chromosomeCentres.size()));
    // The thresholds stay on the CPU: copyDataToGPU uploads the kept loci and their ranges, not
    // these values.
    distanceThresholds = LociSelection::distanceThresholds(allLoci, chromosomeCentres);
    loci = LociSelection::keptLoci(allLoci, chromosomeCentres, distanceThresholds);
    lociRanges = LociSelection::lociRanges(loci, int(chromosomeCentres.size()));
}

void ChromosomeRenderer::loadLociIndices(QString path)
{
    // Replaces the ranges computed by loadLociPositions; loadTerritories never calls this, and the
    // new ranges reach the GPU only at the next copyDataToGPU.
    lociRanges = TerritoryFileReader::readRanges(inWorkingDirectory(path));
}

void ChromosomeRenderer::loadTerritoryBlobsDistances(QString path)
{
    blobDistances = TerritoryFileReader::readBlobDistances(inWorkingDirectory(path));
}

void ChromosomeRenderer::loadTerritoryBlobsDirections(QString path)
{
    blobDirections = TerritoryFileReader::readBlobDirections(inWorkingDirectory(path));
}

void ChromosomeRenderer::loadTerritoryColors(QString path)
{
    territoryColors = TerritoryFileReader::readColours(inWorkingDirectory(path));
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void ChromosomeRenderer::render()
{
    // No centres means no upload happened, so the reset and the draw are both skipped.
    if (chromosomeCentres.empty())
        return;
    // Puts the four words of the DrawCommand buffer back to emptyDrawCommand before every draw.
    resetIndirectCommandBuffer();
    renderTerritories();
}

void ChromosomeRenderer::resetIndirectCommandBuffer()
{
    QOpenGLFunctions_4_3_Core* functions = gl43();
    functions->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffers[DrawCommand]);
    // Maps write-only, so the old contents are never read back.
    void* mapped = functions->glMapBufferRange(GL_DRAW_INDIRECT_BUFFER, 0, sizeof(emptyDrawCommand),
                                               GL_MAP_WRITE_BIT);
    // On a mapping failure the buffer keeps whatever it held, a warning with the GL error is
    // printed and the frame still draws.
    if (mapped) {
        std::memcpy(mapped, emptyDrawCommand, sizeof(emptyDrawCommand));
        functions->glUnmapBuffer(GL_DRAW_INDIRECT_BUFFER);
    } else {
        qWarning() << "ChromosomeRenderer: the draw command buffer cannot be mapped, error"
                   << functions->glGetError();
    }
    functions->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
}

void ChromosomeRenderer::renderTerritories()
{
    // Both looked up before any state changes, so a missing one leaves everything as it was.
    QOpenGLShaderProgram* program = core->shader(QStringLiteral("renderterritories"));
    if (!program || !program->isLinked()) {
        qDebug() << "SHADER ERROR:" << "renderterritories" << "is not linked.";
        return;
    }
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    if (!target)
        return;
    // A missing frame buffer or one with too few attachments returns before any GL state is
    // touched.
    if (target->textures().size() < territoryAttachments) {
        qWarning() << "ChromosomeRenderer: frame buffer" << fboKey << "has" << target->textures().size()
                   << "colour attachments, needs" << territoryAttachments << "; nothing drawn";
        return;
    }
    QOpenGLFunctions_4_3_Core* functions = gl43();
    target->bind();
    const GLenum drawBuffers[territoryAttachments] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1,
                                                      GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
                                                      GL_COLOR_ATTACHMENT4};
    functions->glDrawBuffers(territoryAttachments, drawBuffers);
    // Depth writes and the depth function are set here: an earlier pass may have left them off or
    // reversed, and the clear and the depth test of the spheres need them.
    functions->glDepthMask(GL_TRUE);
    functions->glDepthFunc(GL_LEQUAL);
    // Negative clear values survive only in floating-point attachments; normalized fixed-point
    // ones clamp them to 0.
    functions->glClearColor(-1, -1, -1, 0);
    // The clear reaches all five draw buffers enabled above, along with depth.
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    functions->glEnable(GL_DEPTH_TEST);

    // setUniforms writes into core->latestShader(), not into program, so it relies on that being
    // the program bound here.
    core->shader(QStringLiteral("renderterritories"))->bind();
    setUniforms();
    // Binds storage slots 0 to 5; the loop stops before DrawCommand, which is never bound as a
    // storage buffer.
    for (int binding = 0; binding < DrawCommand; ++binding)
        functions->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(binding), buffers[size_t(binding)]);
    // One vertex per patch, matching the single vertex drawn next.
    functions->glPatchParameteri(GL_PATCH_VERTICES, 1);
    // One patch of one vertex, one instance; the program spreads it over all kept loci.
    functions->glDrawArraysInstancedBaseInstance(GL_PATCHES, 0, 1, 1, 0);

    functions->glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    // Depth testing, the depth function and the five draw buffers are left as set here after the
    // frame buffer is released.
    core->releaseShader();
    target->release();
}

void ChromosomeRenderer::setUniforms()
{
    QOpenGLShaderProgram* program = core->latestShader();
    // With fixedCamera set, fixedMatrix replaces the view's model-view matrix.
    program->setUniformValue("modelViewMatrix", fixedCamera ? fixedMatrix : modelViewMatrix);
    program->setUniformValue("projectionMatrix", projectionMatrix);
    program->setUniformValue("Scale", scale);
    program->setUniformValue("cameraPos", rendererCameraPosition);
    // Stays the zero vector until setScreenSize is called.
    program->setUniformValue("windowSize", windowSize);
}

void ChromosomeRenderer::setCameraPosition(QVector3D position)
{
    // Only stored; it reaches the program as cameraPos at the next render.
    rendererCameraPosition = position;
}

void ChromosomeRenderer::setFixedCamera(bool fixed)
{
    fixedCamera = fixed;
}

void ChromosomeRenderer::setScale(float value)
{
    scale = value;
}

float ChromosomeRenderer::getScale() const
{
    return scale;
}

void ChromosomeRenderer::setScreenSize(QVector2D size)
{
    windowSize = size;
}

void ChromosomeRenderer::setMousePosition(QPoint position)
{
    // Only stored and returned by getMousePosition; nothing in the drawing path reads it.
    mousePosition = position;
}

QPoint ChromosomeRenderer::getMousePosition() const
{
    return mousePosition;
}
