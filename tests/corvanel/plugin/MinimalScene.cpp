// A scene plug-in with nothing but the documented scene interface: no Qt object, no command
// receiver, no unsaved-work questions. It logs what it receives as "minimalscene: ..." and fills
// the frame buffer "kestrow" with blue.

#include "DocumentedSceneInterface.h"
#include "core/Tavrin.h"

#include <QDebug>
#include <QKeyEvent>
#include <QOpenGLFramebufferObject>
#include <new>

namespace {

// Overrides each of the twenty-two documented operations in the documented order. Most do nothing;
// only creation, destruction, init, the first drawn frame, cleanup and key presses are logged.
class MinimalScene final : public documented::SceneInterface
{
public:
    MinimalScene() { qDebug() << "minimalscene: created"; }
    ~MinimalScene() override { qDebug() << "minimalscene: destroyed"; }

    void init(Tavrin* coreObject) override
    {
        core = coreObject;
        qDebug() << "minimalscene: init" << (core != nullptr);
    }

    void render(int) override
    {
        // Without a core object, or without a frame buffer named kestrow, there is nothing to draw
        // into, so the frame is skipped and not counted as the first render.
        QOpenGLFramebufferObject* target = core ? core->fbo("kestrow") : nullptr;
        if (!target)
            return;
        if (!rendered) {
            rendered = true;
            qDebug() << "minimalscene: first render";
        }
        target->bind();
        core->glViewport(0, 0, target->width(), target->height());
        core->glClearColor(0, 0, 1, 1);
        core->glClear(GL_COLOR_BUFFER_BIT);
        target->release();
    }

    void setEnd(int timeMs) override { end = timeMs; }
    void setStart(int timeMs) override { start = timeMs; }
    void setParameters(QVariantList) override {}
    // Active from start on; an end of 0, or an end before the start, means no end. E.g. start 1000
    // and end 500 is active at 1000 and any time after, while start 1000 and end 2000 is active
    // only from 1000 to 2000 inclusive.
    bool isActive(int timeMs) override { return timeMs >= start && (end == 0 || end < start || timeMs <= end); }
    void cleanup() override { qDebug() << "minimalscene: cleanup"; }
    void setCommandLine(CommandLine*) override {}
    void setStatusBar(QStatusBar*) override {}
    QList<DockWidgetInfo> widgets() override { return {}; }
    QList<MenuAction*> getMenuActions() override { return {}; }
    QString getName() override { return QStringLiteral("minimalscene"); }
    QIcon* getIcon() override { return nullptr; }
    QString getVersion() override { return QStringLiteral("v0"); }
    void mouseMoveEvent(QMouseEvent*) override {}
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void wheelEvent(QWheelEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override { qDebug() << "minimalscene: key pressed" << event->key(); }
    void keyReleaseEvent(QKeyEvent*) override {}
    bool showHandCursor() override { return false; }
    void resizeGL(int, int) override {}

private:
    // Set by init and null before it; render checks it before any GL call.
    Tavrin* core = nullptr;
    int start = 0;
    int end = 0;
    // Keeps the first-render message to one line however many frames follow.
    bool rendered = false;
};

} // namespace

// C linkage lets the host look the factory up by the plain name createScene; nothrow new answers
// null instead of throwing across the library boundary when allocation fails.
extern "C" Q_DECL_EXPORT documented::SceneInterface* createScene()
{
    return new (std::nothrow) MinimalScene();
}
