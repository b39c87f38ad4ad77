#pragma once

#include <QQuaternion>
#include <QString>
#include <QVector3D>

// One placed protein instance of a text model: its ingredient name, its position and its rotation
// in the protein renderer, and the index the placing rule gave it (-1 when no rule placed it).
struct TextModelLine
{
    QString name;
    QVector3D position;
    QQuaternion rotation;
    int placementIndex = -1;
};
