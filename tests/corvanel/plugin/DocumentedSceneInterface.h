#pragma once

// The scene interface as a plug-in author writes it from the documentation alone: a virtual
// destructor and twenty-two operations, in this order, and nothing else. The minimal test
// plug-in is built against this table on purpose, not against the host's own header: a host that
// called anything beyond it would jump past the end of such a plug-in's virtual table, and a
// plug-in built from the host's header would hide that.

#include "core/DockWidgetInfo.h"

#include <QList>
#include <QString>
#include <QVariantList>

class CommandLine;
class MenuAction;
class QIcon;
class QKeyEvent;
class QMouseEvent;
class QStatusBar;
class QWheelEvent;
class Tavrin;

namespace documented {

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

} // namespace documented
