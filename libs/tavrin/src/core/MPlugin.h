#pragma once

#include <QObject>

class Tavrin;
class QOpenGLExtraFunctions;
class QOpenGLFunctions_4_3_Core;

// Base of every component that works on the core object. Its Qt parent is the core's signal
// object, so plug-in objects still alive when the core goes are deleted with it. A creator that
// owns its components takes them over as its own Qt children (setParent): a scene does, because
// its components' code may go with its plug-in library long before the core goes.
class MPlugin : public QObject
{
    Q_OBJECT
public:
    explicit MPlugin(Tavrin* core);
    ~MPlugin() override = default;

protected:
    QOpenGLExtraFunctions* gl() const;
    QOpenGLFunctions_4_3_Core* gl43() const;

    Tavrin* core;
};
