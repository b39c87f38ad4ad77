#pragma once

#include "modeling/skeletons/spatial/TriangleBasedSkeleton.h"

class QIODevice;

// A mesh skeleton whose faces come from a file: a subset of Wavefront OBJ (".obj", with the
// "# scale" and "p" extensions) or a small JSON format. The vertex list holds the file's vertices
// in file units, centred on their bounding sphere; the faces hold scene positions. The file is read
// by the first update() that finds no faces; later updates only place the faces again. A path that
// could not be read (missing, unsupported or without a valid face) is remembered and not read again
// until the mesh path is set anew, so updates never append the same vertices twice.
class CustomTriangleSkeleton : public TriangleBasedSkeleton
{
public:
    CustomTriangleSkeleton();

    // An empty path selects the default mesh; does not reload, but lets the next update try a path
    // that failed before.
    void setMeshPath(QString path);
    QString getMeshPath() const { return meshPath; }
    float getMeshScale() const { return meshScale; }

    void update() override;
    // (radius, 0, 0, 0).
    QVector4D getParams() const override;
    // Sets the radius only; the geometry does not follow it.
    void setParams(QVector4D value) override;
    // Also takes the mesh file of a mesh source; the faces are read from it by the next update.
    void copyShapeFrom(const Skeleton& source) override;
    QStringList getParamsNames() const override;

    // Rescales every face probability by one power of ten so that the largest ends in (0.1, 1]
    // (when above 1) or [1, 10) (when below 1).
    void normalizeProbs();

    // The readers append to the vertex list and the faces; entries that would point outside the
    // vertex list are dropped with a warning naming the line or entry.
    void loadObj(QIODevice& file, float& scaleFromFile);
    void loadJson(QIODevice& file);

private:
    void loadMesh(QIODevice& file);
    void centreVertices();
    void placeFaces();

    float radius;
    float meshScale;
    QString meshPath;
    QString failedMeshPath;
};
