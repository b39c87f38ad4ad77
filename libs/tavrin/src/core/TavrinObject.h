#pragma once

#include <QObject>

// The core object's signal carrier and the Qt parent of every plug-in object, since the core
// object itself is not a Qt object.
class TavrinObject : public QObject
{
    Q_OBJECT
public:
    explicit TavrinObject(QObject* parent = nullptr);

signals:
    void shaderRecompiled();
};
