#include "Canvas.h"

#include "HeapPolicy.h"
#include "WindowPicture.h"
#include "core/DeviceMemory.h"
#include "core/DynamicLibrary.h"
#include "core/PassTimer.h"
#include "core/RenderCosts.h"
#include "core/SceneInterface.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"

#include <QDebug>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Compatibility>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>

#include <algorithm>
#include <iostream>

Canvas::Canvas()
    : QOpenGLWidget(nullptr)
{
    setMouseTracking(true);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(wantedSamples);
    setFormat(format);
}

// Scenes are deleted while their libraries are loaded and with the context current, so their
// OpenGL objects go with them; the core object (and with it the dispatcher) goes last.
Canvas::~Canvas()
{
    if (!core)
        return;
    makeCurrent();
    for (SceneInterface* scene : loadedScenes())
        scene->cleanup();
    deleteScenes();
    delete core;
    core = nullptr;
    doneCurrent();
}

void Canvas::deleteScenes()
{
    for (const SceneEntry& entry : scenes) {
        DynamicLibrary* library = core->library(entry.name);
        if (!library)
            continue;
        core->addLibrary(entry.name, nullptr);
        delete library;
    }
}

void Canvas::addScene(const SceneEntry& entry)
{
    scenes.append(entry);
}

void Canvas::setCurrentScene(const QString& name)
{
    currentScene = name;
}

Tavrin* Canvas::getCore() const
{
    return core;
}

QList<SceneEntry> Canvas::getScenes() const
{
    return scenes;
}

int Canvas::getFrameCount() const
{
    return frameCount;
}

int Canvas::sceneTime() const
{
    return clock.isValid() ? int(clock.elapsed()) : 0;
}

void Canvas::animate()
{
    update();
}

SceneInterface* Canvas::sceneInterface(const QString& name) const
{
    if (!core)
        return nullptr;
    DynamicLibrary* library = core->library(name);
    return library ? library->getInterface() : nullptr;
}

QList<SceneInterface*> Canvas::loadedScenes() const
{
    QList<SceneInterface*> loaded;
    for (const SceneEntry& entry : scenes) {
        if (SceneInterface* scene = sceneInterface(entry.name))
            loaded.append(scene);
    }
    return loaded;
}

// ---------------------------------------------------------------------------------------------
// Context set-up
// ---------------------------------------------------------------------------------------------

// The widget makes its window buffer, with the format's samples, on the first resize or show,
// so the sample count is settled just before.
bool Canvas::event(QEvent* event)
{
    if (!core && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        fitSamplesToLargestWindow();
    if (event->type() != QEvent::Resize)
        return QOpenGLWidget::event(event);
    if (core)
        makeRoomForWindow(static_cast<QResizeEvent*>(event)->size());
    insideResize = true;
    const bool handled = QOpenGLWidget::event(event);
    insideResize = false;
    return handled;
}

void Canvas::learnDevice()
{
    if (deviceKnown)
        return;
    deviceKnown = true;
    const DeviceMemory device = DeviceMemory::probe();
    renderBudget = RenderCosts::budgetFor(device);
    driverMaxSamples = device.maxSamples;
    qDebug().noquote() << QString("Render memory budget %1 MiB (video memory reported: %2 MiB, system memory %3 MiB)")
                              .arg(renderBudget >> 20)
                              .arg(device.videoBytes >> 20)
                              .arg(device.systemBytes >> 20);
}

// The multisampled buffer grows with the window and the sample count: a huge window asks for
// fewer samples, so that the buffer stays within its share of the render memory budget at the
// larger of the screen and the window the program starts with. The driver gives at most its own
// largest count, whatever the canvas asks, so the budget counts that.
void Canvas::fitSamplesToLargestWindow()
{
    learnDevice();
    QSize largest = window()->size() * devicePixelRatioF();
    if (const QScreen* display = screen())
        largest = largest.expandedTo(display->size() * display->devicePixelRatio());
    const qint64 pixels = qint64(largest.width()) * largest.height();
    const int given = driverMaxSamples > 0 ? std::min(wantedSamples, driverMaxSamples) : wantedSamples;
    const int fitting = RenderCosts::samplesWithinBudget(given, pixels, renderBudget);
    const int asked = fitting == given ? wantedSamples : fitting;
    if (asked == format().samples())
        return;
    if (asked < given) {
        qWarning().noquote() << QString("The canvas asks for %1 samples instead of %2: %3 samples for a window of "
                                        "%4 x %5 would take %6 MiB")
                                    .arg(asked)
                                    .arg(wantedSamples)
                                    .arg(given)
                                    .arg(largest.width())
                                    .arg(largest.height())
                                    .arg((pixels * RenderCosts::windowBytesPerPixel(given)) >> 20);
    }
    QSurfaceFormat reduced = format();
    reduced.setSamples(asked);
    setFormat(reduced);
}

void Canvas::initializeGL()
{
    learnDevice();
    core = new Tavrin(context());
    core->initializeGL();
    core->setPaintDevice(this);
    core->renderCosts().setRenderMemoryBudget(renderBudget);
    checkContextVersion();
    logExtensions();
    connect(core->getObject(), &TavrinObject::shaderRecompiled, this, QOverload<>::of(&QWidget::update));

    emit glInitialized();

    makeCurrent();
    core->glClearColor(0, 0, 0, 1);
    setBlendState();
    core->glEnable(GL_BLEND);
    core->glEnable(GL_LINE_SMOOTH);
    clock.start();
}

// The canvas needs the 4.3 entry points and also the fixed-function calls of a compatibility
// context (current colour, orthographic projection, 2D texturing switch).
void Canvas::checkContextVersion()
{
    const QSurfaceFormat format = context()->format();
    const QString version = QString("%1.%2").arg(format.majorVersion()).arg(format.minorVersion());
    qDebug().noquote() << "OpenGL context" << version;
    if (format.majorVersion() < 4 || (format.majorVersion() == 4 && format.minorVersion() < 3))
        qCritical().noquote() << "OpenGL 4.3 or newer is needed; this context offers" << version;
    fixedFunctions = context()->versionFunctions<QOpenGLFunctions_4_3_Compatibility>();
    if (fixedFunctions)
        fixedFunctions->initializeOpenGLFunctions();
    else
        qWarning() << "No OpenGL 4.3 compatibility functions: the canvas skips its fixed-function calls";
}

// Called with the window buffer bound: its samples are what the driver gave, not what was asked.
int Canvas::windowBufferSamples()
{
    GLint samples = 0;
    core->glGetIntegerv(GL_SAMPLES, &samples);
    return samples;
}

void Canvas::logExtensions()
{
    qDebug() << "Extensions===========================";
    for (const QByteArray& extension : context()->extensions())
        qDebug() << QString::fromLatin1(extension);
    qDebug() << "/Extensions===========================";
}

void Canvas::setBlendState()
{
    core->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE);
}

void Canvas::setCurrentColourWhite()
{
    if (fixedFunctions)
        fixedFunctions->glColor4f(1, 1, 1, 1);
}

// ---------------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------------

// Qt paints inside every resize event, and the dock layout resizes the canvas several times in a
// row while the window comes up: such a paint shows the last picture scaled to the new size and
// asks for a frame. The frame buffers are re-created once, for the size that frame is drawn at.
void Canvas::paintGL()
{
    if (!core)
        return;
    if (insideResize) {
        drawToWindow(core->fbo("_"));
        update();
        return;
    }
    applyPendingSize();
    if (SceneInterface* scene = sceneInterface(currentScene))
        scene->setParameters({parameterMatrix1, parameterMatrix2, 65535, 1.0});

    renderScenes();

    // "_" is registered by the host before any scene loads; without it only the clear shows.
    QOpenGLFramebufferObject* composed = core->fbo("_");
    {
        PassTimer::Scope timed(core->renderCosts().passTimer(), QStringLiteral("canvas compose"));
        if (composed)
            composeScenes(composed);
        drawToWindow(composed);
    }

    ++frameCount;
    SceneInterface* current = sceneInterface(currentScene);
    setCursor(current && current->showHandCursor() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    std::cout << frameCount;
    update();
}

void Canvas::renderScenes()
{
    for (SceneInterface* scene : loadedScenes()) {
        const int time = sceneTime();
        if (scene->isActive(time))
            scene->render(time);
    }
}

void Canvas::composeScenes(QOpenGLFramebufferObject* composed)
{
    composed->bind();
    core->glViewport(0, 0, composed->width(), composed->height());
    core->glClearColor(1, 1, 1, 1);
    core->glClear(GL_COLOR_BUFFER_BIT);
    setCurrentColourWhite();

    for (const SceneEntry& entry : scenes) {
        setCurrentColourWhite();
        SceneInterface* scene = sceneInterface(entry.name);
        if (!scene || !scene->isActive(sceneTime()))
            continue;
        setCurrentColourWhite();
        QOpenGLFramebufferObject* picture = core->fbo(entry.name);
        if (!picture)
            continue;
        core->bindTexture(GL_TEXTURE_2D, picture->texture(), 0);
        core->drawFullscreenRectPassthrough();
    }
    composed->release();
}

void Canvas::drawToWindow(QOpenGLFramebufferObject* composed)
{
    const qreal ratio = devicePixelRatioF();
    core->glViewport(0, 0, int(width() * ratio), int(height() * ratio));
    core->glEnable(GL_BLEND);
    setBlendState();
    if (fixedFunctions)
        fixedFunctions->glEnable(GL_TEXTURE_2D);
    core->glClearColor(1, 1, 1, 1);
    core->glClear(GL_COLOR_BUFFER_BIT);
    if (!composed)
        return;
    WindowPicture::draw(*core, *composed, QSize(int(width() * ratio), int(height() * ratio)));
}

void Canvas::resizeGL(int width, int height)
{
    if (!core)
        return;
    pendingSize = QSize(width, height);
    core->glViewport(0, 0, width, height);
    if (fixedFunctions) {
        fixedFunctions->glMatrixMode(GL_PROJECTION);
        fixedFunctions->glLoadIdentity();
        fixedFunctions->glOrtho(-1, 1, -1, 1, 0, 1);
        fixedFunctions->glMatrixMode(GL_MODELVIEW);
    }
    update();
}

// Needs the window buffer bound, as it is in paintGL.
void Canvas::applyPendingSize()
{
    if (pendingSize.isEmpty() || pendingSize == appliedSize)
        return;
    appliedSize = pendingSize;
    const int samples = windowBufferSamples();
    core->renderCosts().setWindowSamples(samples);
    core->resizeGL(appliedSize.width(), appliedSize.height());
    qDebug().noquote() << QString("Canvas %1 x %2 with %3 samples renders at %4 x %5")
                              .arg(appliedSize.width())
                              .arg(appliedSize.height())
                              .arg(samples)
                              .arg(core->internalWidth())
                              .arg(core->internalHeight());
    // Scenes render at the core's size, which a huge window can exceed; drawToWindow scales up.
    for (SceneInterface* scene : loadedScenes())
        scene->resizeGL(core->internalWidth(), core->internalHeight());
    // The frame buffers of the old size were freed into the heap, which keeps its free top: handed
    // back now, or a window enlarged to a reduced render size kept them resident beside the new
    // window buffers, several hundred MiB over the render budget.
    HeapPolicy::returnFreePages();
}

// The widget re-creates its window buffer inside the resize event, before the next frame, and
// keeps the samples its context was made with. Where a larger buffer and what is kept at the
// present render size would exceed the budget together, the new size is taken first: the render
// size shrinks before the window buffer grows, as it would at a start at that size.
void Canvas::makeRoomForWindow(const QSize& size)
{
    const RenderCosts& costs = core->renderCosts();
    const qint64 windowPixels = qint64(size.width()) * size.height();
    const bool grows = !appliedSize.isEmpty() && windowPixels > qint64(appliedSize.width()) * appliedSize.height();
    if (!grows || costs.windowBytes(windowPixels) + core->renderSizeBytes() <= costs.renderMemoryBudget())
        return;
    makeCurrent();
    pendingSize = size;
    applyPendingSize();
    doneCurrent();
}

// ---------------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------------

void Canvas::mousePressEvent(QMouseEvent* event)
{
    for (SceneInterface* scene : loadedScenes())
        scene->mousePressEvent(event);
    update();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    for (SceneInterface* scene : loadedScenes())
        scene->mouseReleaseEvent(event);
    update();
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    for (SceneInterface* scene : loadedScenes())
        scene->mouseMoveEvent(event);
    update();
}

void Canvas::wheelEvent(QWheelEvent* event)
{
    for (SceneInterface* scene : loadedScenes())
        scene->wheelEvent(event);
    update();
}

// Keys typed while the window comes up (the first 100 ms of scene time) are dropped.
void Canvas::keyPressEvent(QKeyEvent* event)
{
    if (sceneTime() < keyGraceMs)
        return;
    for (SceneInterface* scene : loadedScenes())
        scene->keyPressEvent(event);
    if (event->key() == Qt::Key_Escape)
        emit kill();
}

void Canvas::keyReleaseEvent(QKeyEvent* event)
{
    for (SceneInterface* scene : loadedScenes())
        scene->keyReleaseEvent(event);
}
