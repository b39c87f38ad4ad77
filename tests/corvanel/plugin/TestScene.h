#pragma once

#include "commands/ICommand.h"
#include "core/UnsavedWorkInterface.h"
#include "scene/Scene.h"

#include <QColor>
#include <QPointer>
#include <QString>

// A scene plug-in for the host's tests: it logs every call it receives as "testscene: ..."
// and fills the frame buffer "kestrow" with one known colour. Built in several variants that
// differ in version and colour, so a test can tell which copy of the code is running. It answers
// the unsaved-work questions as the modeling scene does.
class TestDock;

class TestScene : public Scene, public ICommand, public UnsavedWorkInterface
{
    Q_OBJECT
public:
    TestScene();
    ~TestScene() override;

    void render(int timeMs) override;
    void setEnd(int timeMs) override;
    void setStart(int timeMs) override;
    void setParameters(QVariantList parameters) override;
    void cleanup() override;
    void setCommandLine(CommandLine* commandLine) override;
    void setStatusBar(QStatusBar* statusBar) override;
    QList<DockWidgetInfo> widgets() override;
    QList<MenuAction*> getMenuActions() override;
    QString getName() override;
    QIcon* getIcon() override;
    QString getVersion() override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool showHandCursor() override;
    void resizeGL(int width, int height) override;
    bool hasUnsavedChanges() override;
    bool saveChanges() override;
    int placedInstanceCount() override;

    QVariant processCommand(const Command& command) override;

signals:
    QVariant sendCommand(const Command& command) override;

protected:
    void init() override;

private:
    bool hasOwnContext() const;

    QString version;
    QColor colour;
    QPointer<TestDock> dock;
    int renderedFrames = 0;
    bool parametersLogged = false;
    bool unsaved = false;
    int placedInstances = 0;
    unsigned int texture = 0;
};
