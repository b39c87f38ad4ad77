#pragma once

#include <QVector3D>

// One instance found by a renderer query, in scaled scene units. Records belong to the caller;
// renderers read back only instanceId.
struct MoleculeInstance
{
    int instanceId = -1;
    QVector3D position;
    float radius = 0.0f;
};
