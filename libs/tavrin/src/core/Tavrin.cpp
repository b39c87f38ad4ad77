/*
 * Keeps one rendering core per OpenGL context: named registries of shader programs, frame buffers,
 * textures, libraries and data sets, plus drawing, upload and read-back helpers. The lookups
 * shader(), fbo() and texture() store what they find, or nullptr, as the "latest" entry.
 * drawFullscreenRectNew and the debug-shape helpers draw with the latest shader, so a lookup must
 * come first. resizeGL picks an internal size through renderSizeWithinLimits, which weighs
 * frameBufferBytesPerPixel against the budget from RenderCosts. It then rebuilds every registered
 * frame buffer at that size, with the colour attachments recorded in colorAttachmentFormats. Debug
 * shapes run beginDebugShape, then setDebugShapeMatrices and a draw, then endDebugShape.
 */
#include "core/Tavrin.h"

#include "core/DynamicShader.h"
#include "core/MData.h"
#include "core/TavrinObject.h"
#include "core/Util.h"

#include <QImage>
#include <QSet>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Construction and context
// ---------------------------------------------------------------------------------------------

Tavrin::Tavrin(QOpenGLContext* context)
    : QOpenGLFunctions(context)
    , object(new TavrinObject())
    , fullscreenQuad(QOpenGLBuffer::VertexBuffer)
    , sphereHiFi(QOpenGLBuffer::VertexBuffer)
    , sphereLoFi(QOpenGLBuffer::VertexBuffer)
    , triangleScratch(QOpenGLBuffer::VertexBuffer)
    , planeScratch(QOpenGLBuffer::VertexBuffer)
    , context(context)
{
    // The 4.3 function table is resolved against the context current at construction. GpuTransfers
    // and RenderCosts are handed this table, so it must be initialised before either is built.
    functions43.initializeOpenGLFunctions();
    gpuTransfers = std::make_unique<GpuTransfers>(functions43);
    costs = std::make_unique<RenderCosts>(&functions43);
    // A hidden surface in the context's format, or the default format when no context was given.
    // Shader rebuilds use it to make the context current without a window.
    rebuildSurface = new QOffscreenSurface();
    rebuildSurface->setFormat(context ? context->format() : QSurfaceFormat::defaultFormat());
    rebuildSurface->create();

    // Four corners as x, y, z in triangle-strip order: (-1,-1), (1,-1), (-1,1), (1,1). Together
    // they cover all of clip space.
    const float quad[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    fullscreenQuad.create();
    fullscreenQuad.bind();
    fullscreenQuad.allocate(quad, sizeof(quad));
    fullscreenQuad.release();
    // initDebugSphereBuffer leaves its buffer bound, hence each release after it. 100 stacks by
    // 100 sectors give 101 × 101 = 10201 points.
    initDebugSphereBuffer(sphereHiFi, 100, 100);
    sphereHiFi.release();
    initDebugSphereBuffer(sphereLoFi, 10, 10);
    sphereLoFi.release();
    // The scratch buffers get storage only when drawDebugTriangle or drawDebugPlane uploads into
    // them.
    for (QOpenGLBuffer* scratch : {&triangleScratch, &planeScratch}) {
        scratch->create();
        scratch->setUsagePattern(QOpenGLBuffer::DynamicDraw);
    }
}

Tavrin::~Tavrin()
{
    costs.reset();
    // The core deletes the shader programs and frame buffers it registered. Textures, libraries
    // and data sets are only pointed to here; data sets are deleted only through destroyDatasets.
    qDeleteAll(shaders);
    shaders.clear();
    qDeleteAll(fbos);
    fbos.clear();
    // Deleted after the shaders, whose shaderReloaded signals were connected to this object in
    // registerShader.
    delete object;
    for (QOpenGLBuffer* buffer : {&fullscreenQuad, &sphereHiFi, &sphereLoFi, &triangleScratch, &planeScratch})
        buffer->destroy();
    delete rebuildSurface;
}

void Tavrin::initializeGL()
{
    // Without a context of its own, the core takes the extra functions of whichever context is
    // current now. gl() returns nullptr until this has run.
    extraFunctions = context ? context->extraFunctions() : QOpenGLContext::currentContext()->extraFunctions();
}

QOpenGLExtraFunctions* Tavrin::gl() const
{
    return extraFunctions;
}

QOpenGLFunctions_4_3_Core* Tavrin::gl43()
{
    return &functions43;
}

QOpenGLContext* Tavrin::getContext() const
{
    return context;
}

void Tavrin::makeCurrent(QSurface* surface)
{
    context->makeCurrent(surface);
}

void Tavrin::doneCurrent()
{
    context->doneCurrent();
}

TavrinObject* Tavrin::getObject() const
{
    return object;
}

void Tavrin::setPaintDevice(QPaintDevice* device)
{
    paintDevice = device;
}

QPaintDevice* Tavrin::getPaintDevice() const
{
    return paintDevice;
}

int Tavrin::internalWidth() const
{
    return width;
}

int Tavrin::internalHeight() const
{
    return height;
}

qint64 Tavrin::renderSizeBytes() const
{
    // Computed in 64 bits, since width × height × bytes a pixel can pass the int range. For
    // example, 1920 × 1080 with one bare frame buffer is 2073600 × (renderSizeStorageBytesPerPixel
    // + 8) bytes.
    return qint64(width) * height * frameBufferBytesPerPixel();
}

void Tavrin::setShaderPath(QString path)
{
    // Adds a trailing slash so shaderPath + file forms a path. An empty path stays empty, and file
    // names are then used as given.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    shaderPath = path;
}

QString Tavrin::getShaderPath() const
{
    return shaderPath;
}

// ---------------------------------------------------------------------------------------------
// Shader programs
// ---------------------------------------------------------------------------------------------

void Tavrin::addShader(QString name, QString computeFile)
{
    // A name already registered keeps its first program; the new files are ignored and nothing is
    // compiled.
    if (shaders.contains(name))
        return;
    registerShader(name, new DynamicShader(shaderPath + computeFile, object, true));
}

void Tavrin::addShader(QString name, QString vertexFile, QString fragmentFile)
{
    if (shaders.contains(name))
        return;
    registerShader(name, new DynamicShader(shaderPath + vertexFile, shaderPath + fragmentFile, true, true, object,
                                           true));
}

void Tavrin::addShader(QString name, QString vertexFile, QString fragmentFile, QString geometryFile)
{
    if (shaders.contains(name))
        return;
    // DynamicShader takes the geometry file before the fragment file here, while addShader lists
    // fragment before geometry.
    registerShader(name, new DynamicShader(shaderPath + vertexFile, shaderPath + geometryFile,
                                           shaderPath + fragmentFile, true, true, true, object, true));
}

void Tavrin::addShader(QString name, QString vertexFile, QString tesControlFile, QString tesEvaluationFile,
                       QString geometryFile, QString fragmentFile)
{
    if (shaders.contains(name))
        return;
    registerShader(name, new DynamicShader(shaderPath + vertexFile, shaderPath + tesControlFile,
                                           shaderPath + tesEvaluationFile, shaderPath + geometryFile,
                                           shaderPath + fragmentFile, true, true, true, true, true, object, true));
}

void Tavrin::registerShader(const QString& name, DynamicShader* program)
{
    // Gives the program the context and rebuild surface before its first processFileChanges. Its
    // reload signal is then forwarded to the TavrinObject's shaderRecompiled.
    program->setContext(context, rebuildSurface);
    program->processFileChanges();
    QObject::connect(program, &DynamicShader::shaderReloaded, object, &TavrinObject::shaderRecompiled);
    shaders.insert(Util::ownedCopy(name), program);
}

QOpenGLShaderProgram* Tavrin::shader(QString name)
{
    // A miss still overwrites the latest shader with nullptr, so drawFullscreenRectNew then draws
    // nothing. The program is only looked up here; callers bind it themselves.
    currentShader = shaders.value(name, nullptr);
    if (!currentShader) {
        qDebug() << name << "no such shader";
        return nullptr;
    }
    return currentShader->getShader();
}

QOpenGLShaderProgram* Tavrin::latestShader() const
{
    return currentShader ? currentShader->getShader() : nullptr;
}

// With a latest shader, that program is released and forgotten. With none, whatever program is
// bound is unbound through glUseProgram(0).
void Tavrin::releaseShader()
{
    if (currentShader) {
        currentShader->release();
        currentShader = nullptr;
    } else {
        functions43.glUseProgram(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Frame buffers
// ---------------------------------------------------------------------------------------------

QOpenGLFramebufferObject* Tavrin::createFramebuffer(int fboWidth, int fboHeight)
{
    // A texture-backed frame buffer with a combined depth-stencil buffer. An internal format of 0
    // leaves Qt's default colour format, which frameBufferBytesPerPixel counts as RGBA8.
    auto* created = new QOpenGLFramebufferObject(fboWidth, fboHeight, QOpenGLFramebufferObject::CombinedDepthStencil,
                                                 GL_TEXTURE_2D, 0);
    // With clamp-to-border wrapping, reads outside [0, 1] return (-1, 0, 0, 1). Nearest filtering
    // returns single texels with no blending between them. The texture stays bound on unit 0
    // afterwards.
    const float border[] = {-1.0f, 0.0f, 0.0f, 1.0f};
    functions43.glActiveTexture(GL_TEXTURE0);
    functions43.glBindTexture(GL_TEXTURE_2D, created->texture());
    functions43.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    functions43.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    functions43.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    functions43.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    functions43.glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    return created;
}

void Tavrin::addFbo(QString name)
{
    // Uses the current internal size, 512 × 512 before the first resizeGL.
    addFbo(name, width, height);
}

void Tavrin::addFbo(QString name, int fboWidth, int fboHeight)
{
    // A duplicate name keeps its existing buffer. resizeGL later rebuilds every entry at the
    // internal size, including ones added with an explicit size.
    if (fbos.contains(name))
        return;
    fbos.insert(Util::ownedCopy(name), createFramebuffer(fboWidth, fboHeight));
}

void Tavrin::addColorAttachment(QString name, GLenum internalFormat)
{
    // An unknown name is ignored. The attachment is made at the internal size, not the frame
    // buffer's own size. Its format is recorded so resizeGL can re-add it and
    // frameBufferBytesPerPixel can count it.
    QOpenGLFramebufferObject* target = fbos.value(name, nullptr);
    if (!target)
        return;
    target->addColorAttachment(width, height, internalFormat);
    colorAttachmentFormats[Util::ownedCopy(name)].append(internalFormat);
}

// Needs the core's context current. A name added again afterwards gets a new frame buffer.
void Tavrin::removeFbo(QString name)
{
    // take() returns nullptr for an unknown name, and deleting nullptr does nothing. Clearing
    // currentFbo keeps latestFbo from returning the deleted buffer.
    QOpenGLFramebufferObject* removed = fbos.take(name);
    colorAttachmentFormats.remove(name);
    if (currentFbo == removed)
        currentFbo = nullptr;
    delete removed;
}

QOpenGLFramebufferObject* Tavrin::fbo(QString name)
{
    // As with shader(), a miss sets the latest frame buffer to nullptr.
    currentFbo = fbos.value(name, nullptr);
    if (!currentFbo)
        qDebug() << name << "no such fbo";
    return currentFbo;
}

QOpenGLFramebufferObject* Tavrin::latestFbo() const
{
    return currentFbo;
}

QStringList Tavrin::getFBOsList() const
{
    // Keys come in the hash's own order, not the order they were added.
    return fbos.keys();
}

// Every frame buffer holds an RGBA8 colour texture and a 32-bit depth-stencil buffer besides its
// recorded attachments; unknown formats count as the widest (four 32-bit channels). The storage
// the scenes keep at the same size outside the registry counts too.
qint64 Tavrin::frameBufferBytesPerPixel() const
{
    // Bytes a pixel for each recorded attachment format. For example, GL_RG16F has two 16-bit
    // channels, 4 bytes.
    const auto bytesOf = [](GLenum format) -> qint64 {
        switch (format) {
        case GL_R8:
            return 1;
        case GL_RG8:
        case GL_R16F:
            return 2;
        case GL_RGBA8:
        case GL_R32F:
        case GL_R32I:
        case GL_R32UI:
        case GL_RG16F:
            return 4;
        case GL_RGBA16F:
        case GL_RG32F:
            return 8;
        case GL_RGB32F:
            return 12;
        default:
            return 16;
        }
    };
    // Starts from the scene storage and adds 8 for each frame buffer: 4 for the RGBA8 colour
    // texture and 4 for depth-stencil. Two frame buffers, one with GL_RGBA16F and GL_R32F
    // attachments, give storage + 8 + 8 + 8 + 4 = storage + 28. A name with no attachments yields
    // an empty list.
    qint64 bytes = RenderCosts::renderSizeStorageBytesPerPixel;
    for (auto entry = fbos.cbegin(); entry != fbos.cend(); ++entry) {
        bytes += 8;
        for (GLenum format : colorAttachmentFormats.value(entry.key()))
            bytes += bytesOf(format);
    }
    return bytes;
}

QSize Tavrin::renderSizeWithinLimits(int requestedWidth, int requestedHeight)
{
    // Sides below 1 become 1, which keeps the divisions below finite.
    const double wantedWidth = std::max(1, requestedWidth);
    const double wantedHeight = std::max(1, requestedHeight);
    const qint64 windowPixels = qint64(wantedWidth) * qint64(wantedHeight);
    GLint largestRenderbuffer = 0;
    GLint largestTexture = 0;
    functions43.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestRenderbuffer);
    functions43.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    // The tighter of the two driver limits applies. If both report 0, no side limit is applied.
    const GLint largestSide = std::min(largestRenderbuffer, largestTexture);
    double scale = 1.0;
    if (largestSide > 0)
        scale = std::min({scale, largestSide / wantedWidth, largestSide / wantedHeight});
    const qint64 bytesPerPixel = frameBufferBytesPerPixel();
    const qint64 storageBudget = costs->renderStorageBudget(windowPixels);
    // The budget may come back below zero; the pixel count is then floored at
    // RenderCosts::minimumRenderPixels.
    const double pixelBudget = std::max(double(storageBudget) / double(bytesPerPixel),
                                        double(RenderCosts::minimumRenderPixels));
    // Area-preserving scale. For example, 4000000 allowed pixels for 3840 × 2160 (8294400 pixels)
    // gives sqrt(0.48225) = 25/36. That makes 2666.67 × 1500, which the allowance below turns into
    // 2666 × 1500.
    scale = std::min(scale, std::sqrt(pixelBudget / (wantedWidth * wantedHeight)));
    // The size is never enlarged. Clearing the logged size lets a later reduction log again.
    if (scale >= 1.0) {
        reductionLoggedFor = QSize();
        return QSize(int(wantedWidth), int(wantedHeight));
    }
    // The small allowance keeps an exact fit (a side of 1024.0) from rounding down to 1023.
    const auto reducedSide = [scale](double side) { return std::max(1, int(side * scale + 1e-6)); };
    const QSize reduced(reducedSide(wantedWidth), reducedSide(wantedHeight));
    // Once for each size the window takes, however often that size is applied again.
    const QSize requested(requestedWidth, requestedHeight);
    // The same request repeated returns the reduced size without a second warning.
    if (requested == reductionLoggedFor)
        return reduced;
    reductionLoggedFor = requested;
    qWarning().noquote() << QStringLiteral("Render size %1 x %2 is reduced to %3 x %4 (largest side %5, %6 MiB for "
                                           "%7 bytes a pixel beside %8 MiB of window buffers); the window shows it "
                                           "scaled")
                                .arg(requestedWidth)
                                .arg(requestedHeight)
                                .arg(reduced.width())
                                .arg(reduced.height())
                                .arg(largestSide)
                                .arg(std::max<qint64>(storageBudget, 0) >> 20)
                                .arg(bytesPerPixel)
                                .arg(costs->windowBytes(windowPixels) >> 20);
    return reduced;
}

void Tavrin::resizeGL(int newWidth, int newHeight)
{
    // The size is chosen before any rebuild, so the budget reflects the frame buffers and
    // attachments registered now.
    const QSize renderSize = renderSizeWithinLimits(newWidth, newHeight);
    width = renderSize.width();
    height = renderSize.height();
    // One rebuild is counted per resize that has frame buffers, even when the size is unchanged.
    if (!fbos.isEmpty())
        costs->countFrameBufferRebuild();
    for (auto entry = fbos.begin(); entry != fbos.end(); ++entry) {
        QOpenGLFramebufferObject* old = entry.value();
        // The replacement gets the recorded attachments in their original order, so attachment
        // indexes stay the same across resizes.
        QOpenGLFramebufferObject* replacement = createFramebuffer(width, height);
        for (GLenum format : colorAttachmentFormats.value(entry.key()))
            replacement->addColorAttachment(width, height, format);
        // The latest pointer must follow its frame buffer, not dangle after the delete below.
        if (currentFbo == old)
            currentFbo = replacement;
        delete old;
        entry.value() = replacement;
    }
}

// ---------------------------------------------------------------------------------------------
// Textures, libraries and data sets
// ---------------------------------------------------------------------------------------------

void Tavrin::addTexture(QString name, QOpenGLTexture* added)
{
    // An existing entry under the name is replaced. The core never deletes textures, so the caller
    // keeps ownership.
    textures.insert(Util::ownedCopy(name), added);
}

QOpenGLTexture* Tavrin::texture(QString name)
{
    currentTexture = textures.value(name, nullptr);
    if (!currentTexture)
        qDebug() << name << "no such texture";
    return currentTexture;
}

QOpenGLTexture* Tavrin::latestTexture() const
{
    return currentTexture;
}

QOpenGLTexture* Tavrin::loadTexture(QString path)
{
    // The image is flipped vertically because OpenGL puts row 0 at the bottom. The texture is not
    // registered; pass it to addTexture to find it by name.
    QImage image(path);
    if (image.isNull()) {
        qWarning() << "cannot read image" << path;
        return nullptr;
    }
    auto* loaded = new QOpenGLTexture(image.mirrored(), QOpenGLTexture::GenerateMipMaps);
    loaded->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    loaded->setMagnificationFilter(QOpenGLTexture::Linear);
    return loaded;
}

void Tavrin::addLibrary(QString name, DynamicLibrary* added)
{
    // Replaces any library already under this name.
    libraries.insert(Util::ownedCopy(name), added);
}

DynamicLibrary* Tavrin::library(QString name) const
{
    return libraries.value(name, nullptr);
}

void Tavrin::addDataset(MData* data)
{
    // The same pointer may be added more than once; destroyDatasets allows for that.
    datasets.append(data);
}

MData* Tavrin::getDataset(int index) const
{
    // Any index outside 0 to size − 1 gives nullptr.
    if (index < 0 || index >= datasets.size())
        return nullptr;
    return datasets.at(index);
}

QList<MData*> Tavrin::getDatasets() const
{
    return datasets;
}

// Replaces the whole list. Neither this nor clearDatasets deletes anything; only destroyDatasets
// does.
void Tavrin::getDatasets(QList<MData*> replacement)
{
    datasets = replacement;
}

void Tavrin::clearDatasets()
{
    datasets.clear();
}

void Tavrin::destroyDatasets()
{
    // The list may hold one data set more than once; each is deleted once.
    QSet<MData*> deleted;
    // For example, the list [a, b, a] deletes a and b once each, then empties the list.
    for (MData* data : qAsConst(datasets)) {
        if (deleted.contains(data))
            continue;
        deleted.insert(data);
        delete data;
    }
    datasets.clear();
}

// ---------------------------------------------------------------------------------------------
// Drawing and buffer helpers
// ---------------------------------------------------------------------------------------------

void Tavrin::bindTexture(unsigned int target, unsigned int textureId, unsigned int unit)
{
    // The unit is an offset from GL_TEXTURE0, so unit 2 selects GL_TEXTURE2. That unit stays
    // active afterwards.
    functions43.glActiveTexture(GL_TEXTURE0 + unit);
    functions43.glBindTexture(target, textureId);
}

void Tavrin::drawFullscreenRectNew()
{
    // Needs a prior shader() lookup, with the program already bound. "position" reads three
    // tightly packed floats a vertex.
    QOpenGLShaderProgram* program = latestShader();
    if (!program)
        return;
    fullscreenQuad.bind();
    const int location = program->attributeLocation("position");
    if (location >= 0) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, 0);
    }
    // Any pending error flag is read and dropped before the draw.
    functions43.glGetError();
    functions43.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    fullscreenQuad.release();
    if (location >= 0)
        program->disableAttributeArray(location);
}

void Tavrin::drawFullscreenRectPassthrough()
{
    // Needs a shader registered as "blit". The program samples whatever texture is on unit 0; no
    // frame buffer or texture is bound here.
    QOpenGLShaderProgram* program = shader(QStringLiteral("blit"));
    if (!program)
        return;
    program->bind();
    program->setUniformValue("inputTex", 0);
    drawFullscreenRectNew();
    releaseShader();
}

// Shared by blit, blitWithoutClear and textureDebug: draws the texture over one attachment.
static void drawTextureInto(Tavrin& core, QOpenGLFunctions_4_3_Core& functions, const QString& programName,
                            unsigned int textureId, QOpenGLFramebufferObject* target, int attachmentIndex,
                            bool clearFirst)
{
    // Without a target frame buffer or the named program, nothing is bound or drawn.
    if (!target) {
        qDebug() << "blit: no target frame buffer";
        return;
    }
    QOpenGLShaderProgram* program = core.shader(programName);
    if (!program)
        return;
    target->bind();
    // Only the chosen attachment receives the draw. Attachment 0 is the texture made with the
    // frame buffer; higher indexes are the addColorAttachment ones, in the order added.
    functions.glDrawBuffer(GL_COLOR_ATTACHMENT0 + attachmentIndex);
    if (clearFirst) {
        // The clear is red, and that clear colour stays set for later clears.
        functions.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Depth testing stays off when this returns, and the viewport keeps the target's size.
    functions.glDisable(GL_DEPTH_TEST);
    program->bind();
    functions.glViewport(0, 0, target->width(), target->height());
    core.bindTexture(GL_TEXTURE_2D, textureId, 0);
    program->setUniformValue("inputTex", 0);
    core.drawFullscreenRectNew();
    // Afterwards the default frame buffer is bound, no program is in use and unit 0 has no
    // texture.
    QOpenGLFramebufferObject::bindDefault();
    core.releaseShader();
    core.bindTexture(GL_TEXTURE_2D, 0, 0);
}

void Tavrin::blit(unsigned int textureId, QOpenGLFramebufferObject* target, int attachmentIndex)
{
    drawTextureInto(*this, functions43, QStringLiteral("blit"), textureId, target, attachmentIndex, true);
}

void Tavrin::blitWithoutClear(unsigned int textureId, QOpenGLFramebufferObject* target)
{
    drawTextureInto(*this, functions43, QStringLiteral("blit"), textureId, target, 0, false);
}

void Tavrin::textureDebug(unsigned int textureId, QOpenGLFramebufferObject* target)
{
    drawTextureInto(*this, functions43, QStringLiteral("texture-debug"), textureId, target, 0, true);
}

void Tavrin::allocateWithErrorCheck(unsigned int target, const void* data, qsizetype bytes, unsigned int usage,
                                    bool logSuccess)
{
    // Writes to whatever buffer is bound to target, so callers bind it first. glGetError returns
    // the oldest recorded error flag, which an earlier call may have set.
    gpuTransfers->writeBoundBuffer(target, data, bytes, usage);
    const GLenum error = functions43.glGetError();
    if (error != GL_NO_ERROR)
        qWarning() << "copyArrayToBuffer() ERROR: " << error;
    else if (logSuccess)
        qDebug() << "Array copied to GPU";
}

void Tavrin::copyMat4ArrayToBuffer(const std::vector<QMatrix4x4>& array, unsigned int buffer)
{
    if (array.empty())
        return;
    // Each matrix adds its 16 floats in column-major order. Three matrices make 48 floats, 192
    // bytes. An empty array returns before any buffer is bound.
    std::vector<float> packed;
    packed.reserve(array.size() * 16);
    for (const QMatrix4x4& matrix : array)
        packed.insert(packed.end(), matrix.constData(), matrix.constData() + 16);
    functions43.glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    allocateWithErrorCheck(GL_SHADER_STORAGE_BUFFER, packed.data(), qsizetype(packed.size() * sizeof(float)),
                           GL_STATIC_READ, true);
}

QVector<QVector4D> Tavrin::getTexturePixels(QString fboName, int attachmentIndex)
{
    // A missing name gives an empty vector and clears the latest frame buffer.
    QOpenGLFramebufferObject* source = fbo(fboName);
    if (!source)
        return QVector<QVector4D>();
    // Sized to the internal size, not the frame buffer's own. Each QVector4D holds four floats, so
    // the storage reads as RGBA floats, one pixel after another.
    QVector<QVector4D> pixels(width * height);
    gpuTransfers->readPixels(source, attachmentIndex, QRect(0, 0, width, height), GL_RGBA,
                             reinterpret_cast<float*>(pixels.data()));
    return pixels;
}

void Tavrin::initDebugSphereBuffer(QOpenGLBuffer& buffer, int stacks, int sectors)
{
    // Points run ring by ring from the north pole (phi = π/2) to the south pole on a unit sphere.
    // Each ring repeats its first point at theta = 2π. With 10 × 10 that makes 11 × 11 = 121
    // points, 1452 bytes.
    const float sectorStep = float(2.0 * M_PI / sectors);
    const float stackStep = float(M_PI / stacks);
    std::vector<float> vertices;
    vertices.reserve(size_t((stacks + 1) * (sectors + 1) * 3));
    for (int i = 0; i <= stacks; ++i) {
        const float phi = float(M_PI / 2.0) - float(i) * stackStep;
        const float xy = std::cos(phi);
        const float z = std::sin(phi);
        for (int j = 0; j <= sectors; ++j) {
            const float theta = float(j) * sectorStep;
            vertices.push_back(xy * std::cos(theta));
            vertices.push_back(xy * std::sin(theta));
            vertices.push_back(z);
        }
    }
    buffer.create();
    buffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    buffer.bind();
    buffer.allocate(vertices.data(), int(vertices.size() * sizeof(float)));
}

// Returns false without a target or without the named program; then nothing is bound. On true, the
// target, program and buffer are bound, depth testing is off and only attachment 0 is drawn.
// endDebugShape must follow.
bool Tavrin::beginDebugShape(QOpenGLFramebufferObject* target, const QString& programName, QOpenGLBuffer& buffer)
{
    if (!target) {
        qDebug() << "debug shape: no target frame buffer";
        return false;
    }
    QOpenGLShaderProgram* program = shader(programName);
    if (!program)
        return false;
    target->bind();
    functions43.glDisable(GL_DEPTH_TEST);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    functions43.glDrawBuffers(1, &drawBuffer);
    program->bind();
    buffer.bind();
    const int location = program->attributeLocation("position");
    if (location >= 0) {
        program->enableAttributeArray(location);
        program->setAttributeBuffer(location, GL_FLOAT, 0, 3, 0);
    }
    return true;
}

void Tavrin::setDebugShapeMatrices(const QMatrix4x4& modelView, const QMatrix4x4& projection,
                                   const QVector3D& colour, float alpha)
{
    // Dereferences the latest shader, so a successful beginDebugShape must come first.
    QOpenGLShaderProgram* program = latestShader();
    program->setUniformValue("modelViewMat", modelView);
    program->setUniformValue("projectionMat", projection);
    program->setUniformValue("uColor", colour);
    program->setUniformValue("uAlpha", alpha);
}

void Tavrin::endDebugShape(QOpenGLFramebufferObject* target, QOpenGLBuffer& buffer)
{
    QOpenGLShaderProgram* program = latestShader();
    const int location = program ? program->attributeLocation("position") : -1;
    if (location >= 0)
        program->disableAttributeArray(location);
    releaseShader();
    // Binds the default frame buffer. Depth testing is switched on here whatever its state was
    // before beginDebugShape.
    target->release();
    functions43.glEnable(GL_DEPTH_TEST);
    buffer.release();
}

void Tavrin::drawDebugSphere(QOpenGLBuffer sphere, QOpenGLFramebufferObject* target, QVector3D centre, float radius,
                             QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection)
{
    // Copies of a QOpenGLBuffer share one GL buffer, so the by-value parameter draws the core's
    // sphere data.
    if (!beginDebugShape(target, QStringLiteral("simple-wireframe"), sphere))
        return;
    QOpenGLShaderProgram* program = latestShader();
    program->setUniformValue("renderingSpheres", 1);
    setDebugShapeMatrices(modelView, projection, colour, 1.0f);
    program->setUniformValue("sphereRadius", radius);
    program->setUniformValue("spherePosition", centre);
    // Size in bytes divided by 12 (three 4-byte floats) gives the point count, e.g. 10201 for the
    // hi-fi sphere.
    functions43.glDrawArrays(GL_POINTS, 0, sphere.size() / 12);
    endDebugShape(target, sphere);
}

void Tavrin::drawDebugSphereHiFi(QOpenGLFramebufferObject* target, QVector3D centre, float radius, QVector3D colour,
                                 QMatrix4x4 modelView, QMatrix4x4 projection)
{
    drawDebugSphere(sphereHiFi, target, centre, radius, colour, modelView, projection);
}

void Tavrin::drawDebugSphereLoFi(QOpenGLFramebufferObject* target, QVector3D centre, float radius, QVector3D colour,
                                 QMatrix4x4 modelView, QMatrix4x4 projection)
{
    drawDebugSphere(sphereLoFi, target, centre, radius, colour, modelView, projection);
}

void Tavrin::drawDebugEllipsoid(QOpenGLFramebufferObject* target, QVector3D centre, QVector3D radii,
                                QQuaternion rotation, QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection)
{
    // The ellipsoid draws the hi-fi sphere points through "simpleEllipse", with the rotation
    // passed as a 3 × 3 matrix.
    if (!beginDebugShape(target, QStringLiteral("simpleEllipse"), sphereHiFi))
        return;
    QOpenGLShaderProgram* program = latestShader();
    program->setUniformValue("renderingEllipses", 1);
    setDebugShapeMatrices(modelView, projection, colour, 1.0f);
    program->setUniformValue("ellipseRadius", radii);
    program->setUniformValue("ellipsePosition", centre);
    program->setUniformValue("rotation", rotation.toRotationMatrix());
    functions43.glDrawArrays(GL_POINTS, 0, sphereHiFi.size() / 12);
    endDebugShape(target, sphereHiFi);
}

void Tavrin::drawDebugPlane(QOpenGLFramebufferObject* target, QVector3D centre, QVector3D normal, float halfSize,
                            QVector3D colour, QMatrix4x4 modelView, QMatrix4x4 projection)
{
    // Turns -Z onto the normal so the square, built in the XY plane, faces along it. With normal
    // (0,0,-1), half size 2 and centre (0,0,5), the corners are (2,-2,5), (2,2,5), (-2,2,5) and
    // (-2,-2,5).
    const QQuaternion rotation = QQuaternion::rotationTo(QVector3D(0, 0, -1), normal);
    const QVector3D corners[] = {rotation.rotatedVector(halfSize * QVector3D(1, -1, 0)) + centre,
                                 rotation.rotatedVector(halfSize * QVector3D(1, 1, 0)) + centre,
                                 rotation.rotatedVector(halfSize * QVector3D(-1, 1, 0)) + centre,
                                 rotation.rotatedVector(halfSize * QVector3D(-1, -1, 0)) + centre};
    // Five segments: the four edges plus the diagonal 0–2, ten vertices or 30 floats.
    const int order[] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 2};
    std::vector<float> lines;
    for (int index : order)
        lines.insert(lines.end(), {corners[index].x(), corners[index].y(), corners[index].z()});
    // The upload happens before beginDebugShape, so it is done even when no drawing follows.
    planeScratch.bind();
    planeScratch.allocate(lines.data(), int(lines.size() * sizeof(float)));
    planeScratch.release();

    if (!beginDebugShape(target, QStringLiteral("simple-wireframe"), planeScratch))
        return;
    latestShader()->setUniformValue("renderingSpheres", 0);
    setDebugShapeMatrices(modelView, projection, colour, 1.0f);
    functions43.glDrawArrays(GL_LINES, 0, 10);
    endDebugShape(target, planeScratch);
}

void Tavrin::drawDebugTriangle(QOpenGLFramebufferObject* target, std::vector<QVector3D> vertices, QVector3D colour,
                               QMatrix4x4 modelView, QMatrix4x4 projection)
{
    // An empty list returns before the buffer is touched. Otherwise all vertices are uploaded but
    // only the first three are drawn, e.g. five vertices upload 15 floats. The alpha here is 0.8
    // rather than 1.
    if (vertices.empty())
        return;
    std::vector<float> packed;
    for (const QVector3D& vertex : vertices)
        packed.insert(packed.end(), {vertex.x(), vertex.y(), vertex.z()});
    triangleScratch.bind();
    triangleScratch.allocate(packed.data(), int(packed.size() * sizeof(float)));
    triangleScratch.release();
    // Fewer than three vertices make no triangle; drawing three would read past the upload.
    if (vertices.size() < 3)
        return;

    if (!beginDebugShape(target, QStringLiteral("simple-wireframe"), triangleScratch))
        return;
    latestShader()->setUniformValue("renderingSpheres", 0);
    setDebugShapeMatrices(modelView, projection, colour, 0.8f);
    functions43.glDrawArrays(GL_TRIANGLES, 0, 3);
    endDebugShape(target, triangleScratch);
}

// ---------------------------------------------------------------------------------------------
// Held helpers
// ---------------------------------------------------------------------------------------------

GpuTransfers& Tavrin::transfers()
{
    // Created in the constructor and held for the core's whole life, so the references stay valid
    // until it is destroyed.
    return *gpuTransfers;
}

RenderCosts& Tavrin::renderCosts()
{
    return *costs;
}
