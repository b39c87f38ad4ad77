#pragma once

#include "core/SceneInterface.h"

#include <QObject>
#include <QVariantList>

// Partial base of a scene: keeps the active interval, the core object and the last parameter
// list, and does nothing on input and clean-up. A scene does its own set-up in `init()`.
class Scene : public QObject, public SceneInterface
{
    Q_OBJECT
    Q_INTERFACES(SceneInterface)
public:
    Scene() = default;
    ~Scene() override = default;

    void init(Tavrin* core) override;
    void setEnd(int timeMs) override;
    void setStart(int timeMs) override;
    void setParameters(QVariantList parameters) override;
    bool isActive(int timeMs) override;
    void cleanup() override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

protected:
    virtual void init();

    int endTime = 0;
    int startTime = 0;
    Tavrin* core = nullptr;
    QVariantList parameters;
};
