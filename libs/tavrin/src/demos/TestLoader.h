#pragma once

#include "plugins/loaders/MolecularLoader.h"

#include <QVector3D>

// A synthetic molecular data set for trying the renderers: two protein types of the SARS-CoV-2
// folder ("ntd" and "e") placed on regular grids, the first around a hole that the second fills.
class TestLoader : public MolecularLoader
{
public:
    explicit TestLoader(Tavrin* core);

    // Instances on an nx x ny x nz grid over the box of that size, leaving out the points inside
    // the hole (bounds included).
    void generateGrid(QVector3D center, QVector3D size, QVector3D holeSize, int nx, int ny, int nz, int type);
    void generateGrid(QVector3D center, QVector3D size, int nx, int ny, int nz, int type);
    void load();

private:
    void appendGrid(QVector3D center, QVector3D size, const QVector3D* holeSize, int nx, int ny, int nz, int type);
    void appendInstance(QVector3D position, int type);
};
