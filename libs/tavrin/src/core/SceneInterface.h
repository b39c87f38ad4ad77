#pragma once

#include "core/DockWidgetInfo.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtPlugin>

class CommandLine;
class MenuAction;
class QIcon;
class QKeyEvent;
class QMouseEvent;
class QStatusBar;
class QWheelEvent;
class Tavrin;

// What a scene plug-in offers the host. The plug-in's `createScene` makes the scene object and
// returns this part of it; the host drives it only through these operations, and the scene is
// deleted through the virtual destructor while the plug-in library is still loaded. Every plug-in
// is built against exactly this table: a question the host asks only some scenes goes on an
// interface of its own that the host looks for at run time (see UnsavedWorkInterface).
class SceneInterface
{
public:
    virtual ~SceneInterface() = default;

    virtual void init(Tavrin* core) = 0;
    virtual void render(int timeMs) = 0;
    virtual void setEnd(int timeMs) = 0;
    virtual void setStart(int timeMs) = 0;
    virtual void setParameters(QVariantList parameters) = 0;
    virtual bool isActive(int timeMs) = 0;
    virtual void cleanup() = 0;
    virtual void setCommandLine(CommandLine* commandLine) = 0;
    virtual void setStatusBar(QStatusBar* statusBar) = 0;
    virtual QList<DockWidgetInfo> widgets() = 0;
    virtual QList<MenuAction*> getMenuActions() = 0;
    virtual QString getName() = 0;
    virtual QIcon* getIcon() = 0;
    virtual QString getVersion() = 0;
    virtual void mouseMoveEvent(QMouseEvent* event) = 0;
    virtual void mousePressEvent(QMouseEvent* event) = 0;
    virtual void mouseReleaseEvent(QMouseEvent* event) = 0;
    virtual void wheelEvent(QWheelEvent* event) = 0;
    virtual void keyPressEvent(QKeyEvent* event) = 0;
    virtual void keyReleaseEvent(QKeyEvent* event) = 0;
    virtual bool showHandCursor() = 0;
    virtual void resizeGL(int width, int height) = 0;
};

#define SceneInterface_iid "org.tavrin.SceneInterface/1.0"
Q_DECLARE_INTERFACE(SceneInterface, SceneInterface_iid)

// The one function a scene plug-in exports, resolved by name.
using CreateSceneFunction = SceneInterface* (*)();
