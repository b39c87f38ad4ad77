/*
 * Draws the volume as view-aligned slices that build on one another, optionally adding the first
 * channel's volume and target volume. render checks that the view's frame buffer has six colour
 * attachments, clears them and uploads the slice quads. It then draws each slice on its own with
 * the "slicing" program, reading the previous slice's colour, occlusion and depth from one
 * attachment set while writing the other. After every even slice the fresh occlusion is blurred in
 * x and then in y, and at the end the "compose" program runs over attachment 1's texture into
 * attachment 0.
 */
#include "plugins/views/SliceVolumeView.h"

#include "core/Tavrin.h"
#include "plugins/views/SliceGeometry.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QVector2D>

namespace {
// Two sets of three attachments (colour, occlusion, depth): attachments 0, 2, 4 and attachments 1,
// 3, 5.
const int requiredAttachments = 6;
// Texture units of the slicing program.
const int volumeUnit = 0;
const int colourUnit = 1;
const int occlusionUnit = 2;
const int depthUnit = 3;
const int cutUnit = 4;
const int firstChannelUnit = 5;
// Channel i reads its volume from unit 5 + i and its target volume from unit 5 + channelCount + i,
// so the two ranges never overlap.
const int firstChannelTargetUnit = firstChannelUnit + SliceVolumeView::channelCount;
}

// ---------------------------------------------------------------------------------------------
// Construction and settings
// ---------------------------------------------------------------------------------------------

SliceVolumeView::SliceVolumeView(Tavrin* core)
    : MViewPlugin(core)
    , boxCorners(SliceGeometry::volumeBox(SliceGeometry::defaultZRatio))
    , zRatio(SliceGeometry::defaultZRatio)
{
    // Registered by name; render binds slicing, compose, gfx and gfy through core->shader.
    for (const char* name : {"slicing", "slicing2", "compose", "copy", "gfx", "gfy"})
        addShader(QString::fromLatin1(name));
}

void SliceVolumeView::setVolume(unsigned int texture)
{
    volume = texture;
}

void SliceVolumeView::setBlurRadius(int radius)
{
    blurRadius = radius;
}

void SliceVolumeView::setMultichannelAttribs(QList<unsigned int> volumes, QList<unsigned int> targetVolumes,
                                             double fade, QList<QVector4D> colors)
{
    // Stored as given; drawing uses only the first volume, the first target volume and the first
    // colour.
    channelVolumes = volumes;
    channelTargetVolumes = targetVolumes;
    crossFade = fade;
    channelColors = colors;
}

void SliceVolumeView::dumpData(std::ofstream*)
{
}

// ---------------------------------------------------------------------------------------------
// render
// ---------------------------------------------------------------------------------------------

void SliceVolumeView::render()
{
    if (!checkShaders())
        return;
    // Checked before any state changes, so a missing or too small frame buffer leaves everything
    // as it was.
    QOpenGLFramebufferObject* target = targetWithAttachments();
    if (!target)
        return;
    QOpenGLFunctions_4_3_Core* functions = gl43();
    functions->glDepthFunc(GL_LEQUAL);
    functions->glEnable(GL_DEPTH_TEST);
    functions->glDepthMask(GL_TRUE);
    functions->glDisable(GL_DEPTH_TEST);
    functions->glClear(GL_DEPTH_BUFFER_BIT);
    const SliceGeometry::DepthRange range =
        SliceGeometry::projectedDepthRange(boxCorners, modelViewMatrix, projectionMatrix);
    const QMatrix4x4 unprojection = SliceGeometry::unprojection(modelViewMatrix, projectionMatrix);

    target->bind();
    core->releaseShader();
    functions->glClearColor(1, 1, 1, 1);
    functions->glClearDepth(1);
    functions->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    functions->glEnable(GL_BLEND);
    functions->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
    bindChannelVolumes();

    // The slices accumulate in the program, which reads the previous slice from textures.
    functions->glDisable(GL_BLEND);
    // Every attachment starts cleared, so slice 0 reads opaque black colour, zero occlusion and
    // depth 1 from set B.
    clearAttachments();

    // Step 0.004 gives 250 depths whenever the clamped range is not empty.
    quads.upload(unprojection, SliceGeometry::sliceDepths(range, SliceGeometry::multichannelSliceStep));
    const QVector<GLuint> textures = target->textures();
    // Each slice is drawn in its own call because it reads what the previous one wrote; with 250
    // slices the blur runs 125 times, after slices 0, 2, ..., 248.
    for (int slice = 0; slice < quads.sliceCount(); ++slice) {
        drawSlice(textures, slice);
        if (slice % 2 == 0)
            blurOcclusion(textures);
    }

    functions->glDisable(GL_DEPTH_TEST);
    functions->glDepthFunc(GL_LEQUAL);
    // textures[1] is set B's colour, which the odd slices write.
    compose(textures[1]);
    selectDrawBuffers({1});
    core->releaseShader();
    target->release();
}

QOpenGLFramebufferObject* SliceVolumeView::targetWithAttachments()
{
    QOpenGLFramebufferObject* target = core->fbo(fboKey);
    // A missing frame buffer passes through as null. One with fewer than six attachments is
    // refused, because drawSlice and clearAttachments index textures 0 to 5.
    if (target && target->textures().size() < requiredAttachments) {
        qWarning() << "SliceVolumeView: frame buffer" << fboKey << "has" << target->textures().size()
                   << "colour attachments, needs" << requiredAttachments << "; nothing drawn";
        return nullptr;
    }
    return target;
}

void SliceVolumeView::clearAttachments()
{
    QOpenGLFunctions_4_3_Core* functions = gl43();
    // glClearBufferfv takes a draw-buffer index, so selecting attachments 0 to 5 in order first
    // makes index i clear attachment i.
    selectDrawBuffers({0, 1, 2, 3, 4, 5});
    functions->glClearDepth(1);
    const GLfloat emptyColour[] = {0, 0, 0, 1};
    const GLfloat noOcclusion[] = {0, 0, 0, 0};
    const GLfloat farDepth[] = {1, 1, 1, 1};
    // Colours start opaque black, occlusion starts at zero and the depth attachments start at 1,
    // the far value.
    const GLfloat* values[requiredAttachments] = {emptyColour, emptyColour, noOcclusion,
                                                  noOcclusion, farDepth,    farDepth};
    for (int attachment = 0; attachment < requiredAttachments; ++attachment)
        functions->glClearBufferfv(GL_COLOR, attachment, values[attachment]);
    // The depth-stencil attachment is cleared separately, to depth 1 and stencil 0.
    functions->glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0f, 0);
}

bool SliceVolumeView::channelHasVolumes() const
{
    // Both lists must be non-empty, because bindChannelVolumes takes first() of each.
    return !channelVolumes.isEmpty() && !channelTargetVolumes.isEmpty();
}

void SliceVolumeView::bindChannelVolumes()
{
    core->bindTexture(GL_TEXTURE_3D, volume, volumeUnit);
    // Only channel 0 has its volumes bound; empty lists bind none.
    if (channelHasVolumes()) {
        core->bindTexture(GL_TEXTURE_3D, channelVolumes.first(), firstChannelUnit);
        core->bindTexture(GL_TEXTURE_3D, channelTargetVolumes.first(), firstChannelTargetUnit);
    }
    gl43()->glActiveTexture(GL_TEXTURE0);
}

void SliceVolumeView::drawSlice(const QVector<GLuint>& textures, int slice)
{
    // Even slices write set A and read set B; odd slices the other way round.
    const AttachmentSet setA{0, 2, 4};
    const AttachmentSet setB{1, 3, 5};
    const AttachmentSet& written = slice % 2 == 0 ? setA : setB;
    const AttachmentSet& read = slice % 2 == 0 ? setB : setA;

    core->shader(QStringLiteral("slicing"))->bind();
    setSlicingUniforms();
    // Draw buffers 0, 1 and 2 become this slice's colour, occlusion and depth, in that order.
    selectDrawBuffers({written.colour, written.occlusion, written.depth});
    core->bindTexture(GL_TEXTURE_2D, textures[read.colour], colourUnit);
    core->bindTexture(GL_TEXTURE_2D, textures[read.occlusion], occlusionUnit);
    core->bindTexture(GL_TEXTURE_2D, textures[read.depth], depthUnit);
    // cutTexture goes to unit 4 on every slice, whatever the value of useCut.
    core->bindTexture(GL_TEXTURE_2D, cutTexture, cutUnit);
    gl43()->glActiveTexture(GL_TEXTURE0);
    quads.draw(core->latestShader(), slice, 1);
    core->releaseShader();
}

void SliceVolumeView::setSlicingUniforms()
{
    QOpenGLShaderProgram* program = core->latestShader();
    // Sampler units are filled in for every channel, bound or not, so the arrays always hold
    // channelCount entries.
    GLint channelUnits[channelCount];
    GLint channelTargetUnits[channelCount];
    QVector4D colours[channelCount];
    for (int channel = 0; channel < channelCount; ++channel) {
        channelUnits[channel] = firstChannelUnit + channel;
        channelTargetUnits[channel] = firstChannelTargetUnit + channel;
        // A unit without a volume reads as density 1 everywhere, so channels without a bound volume
        // and missing colours get transparent black, which the program skips.
        const bool bound = channel == 0 && channelHasVolumes();
        // Example: with both volume lists set but channelColors empty, channel 0 also gets (0, 0,
        // 0, 0).
        colours[channel] = bound && channel < channelColors.size() ? channelColors.at(channel) : QVector4D(0, 0, 0, 0);
    }
    program->setUniformValueArray("mcVolumes", channelUnits, channelCount);
    program->setUniformValueArray("mcVolumesTo", channelTargetUnits, channelCount);
    program->setUniformValueArray("mcColors", colours, channelCount);
    program->setUniformValue("mcCrossFade", float(crossFade));
    program->setUniformValue("zClipping", zClipping);
    program->setUniformValue("useCut", useCut ? 1 : 0);
    program->setUniformValue("zRatio", zRatio);
    // These sampler uniforms name the unit constants that drawSlice and bindChannelVolumes bind
    // textures to.
    program->setUniformValue("volume", volumeUnit);
    program->setUniformValue("dst", colourUnit);
    program->setUniformValue("occlusion", occlusionUnit);
    program->setUniformValue("depth", depthUnit);
    program->setUniformValue("cut", cutUnit);
    program->setUniformValue("modelview", modelViewMatrix);
    program->setUniformValue("projection", projectionMatrix);
}

// The occlusion just written to attachment 2 is blurred in x into attachment 3 (set B's
// occlusion, read by no one before the next slice overwrites it) and back in y into attachment 2.
void SliceVolumeView::blurOcclusion(const QVector<GLuint>& textures)
{
    runBlurPass(QStringLiteral("gfx"), textures[2], 3);
    runBlurPass(QStringLiteral("gfy"), textures[3], 2);
}

void SliceVolumeView::runBlurPass(const QString& programName, GLuint source, int targetAttachment)
{
    // With only the target attachment selected, draw buffer 0 in the clear below is that
    // attachment.
    selectDrawBuffers({targetAttachment});
    const GLfloat cleared[] = {0, 0, 0, 0};
    gl43()->glClearBufferfv(GL_COLOR, 0, cleared);
    QOpenGLShaderProgram* program = core->shader(programName);
    program->bind();
    program->setUniformValue("tex0", 0);
    // amount is the radius from setBlurRadius, passed unchanged.
    program->setUniformValue("amount", blurRadius);
    program->setUniformValue("size", QVector2D(float(core->internalWidth()), float(core->internalHeight())));
    // Unit 0 matches "tex0"; the source is never the attachment being written (2 into 3, then 3
    // into 2).
    core->bindTexture(GL_TEXTURE_2D, source, 0);
    core->drawFullscreenRectNew();
    core->releaseShader();
}

void SliceVolumeView::compose(GLuint accumulated)
{
    core->shader(QStringLiteral("compose"))->bind();
    // The compose pass writes attachment 0 only, reading the texture on unit 0.
    selectDrawBuffers({0});
    core->bindTexture(GL_TEXTURE_2D, accumulated, 0);
    core->drawFullscreenRectNew();
    core->releaseShader();
}

void SliceVolumeView::selectDrawBuffers(std::initializer_list<int> attachments)
{
    // Sized for six, so callers may pass at most six attachments.
    GLenum buffers[requiredAttachments];
    int count = 0;
    for (int attachment : attachments)
        buffers[count++] = GLenum(GL_COLOR_ATTACHMENT0 + attachment);
    gl43()->glDrawBuffers(count, buffers);
}
