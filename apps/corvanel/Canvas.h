#pragma once

// The OpenGL canvas: creates the core object on its context and drives every frame.
//   - context set-up and core object
//   - frame: parameters, render pass, composition into "_", draw to the window
//   - input and resize forwarding to every loaded scene

#include "SceneEntry.h"

#include <QElapsedTimer>
#include <QList>
#include <QMatrix4x4>
#include <QOpenGLWidget>
#include <QSize>
#include <QString>

class QOpenGLFramebufferObject;
class QOpenGLFunctions_4_3_Compatibility;
class SceneInterface;
class Tavrin;

class Canvas : public QOpenGLWidget
{
    Q_OBJECT
public:
    Canvas();
    ~Canvas() override;

    void addScene(const SceneEntry& entry);
    void setCurrentScene(const QString& name);
    Tavrin* getCore() const;
    QList<SceneEntry> getScenes() const;
    int getFrameCount() const;
    // Milliseconds since the end of the scene set-up.
    int sceneTime() const;

    // The scenes whose library is registered and holds a scene, in list order.
    QList<SceneInterface*> loadedScenes() const;

    // Minimum scene time before key presses are taken.
    static constexpr int keyGraceMs = 100;
    // Samples the canvas asks for on top of the default format, for a window small enough.
    static constexpr int wantedSamples = 16;

signals:
    void kill();
    void glInitialized();

public slots:
    void animate();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    SceneInterface* sceneInterface(const QString& name) const;
    void learnDevice();
    void fitSamplesToLargestWindow();
    void applyPendingSize();
    void makeRoomForWindow(const QSize& size);
    int windowBufferSamples();
    void checkContextVersion();
    void logExtensions();
    void setBlendState();
    void renderScenes();
    void composeScenes(QOpenGLFramebufferObject* composed);
    void drawToWindow(QOpenGLFramebufferObject* composed);
    void setCurrentColourWhite();
    void deleteScenes();

    Tavrin* core = nullptr;
    QOpenGLFunctions_4_3_Compatibility* fixedFunctions = nullptr;
    QElapsedTimer clock;
    QList<SceneEntry> scenes;
    QString currentScene;
    QMatrix4x4 parameterMatrix1;
    QMatrix4x4 parameterMatrix2;
    int frameCount = 0;
    // What the machine offers, read once before the window's buffers are made.
    bool deviceKnown = false;
    qint64 renderBudget = 0;
    int driverMaxSamples = 0;
    // The canvas's size from its latest resize, and the size the core and the scenes last took.
    QSize pendingSize;
    QSize appliedSize;
    // Set while Qt handles a resize event, which paints at once.
    bool insideResize = false;
};
