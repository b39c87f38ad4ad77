#pragma once

#include "modeling/skeletons/LineBasedSkeleton.h"

// A helix about the skeleton's local Y axis, built as a chain of segments whose normals point away
// from the axis. Its shape is fixed at construction; it has no editable parameters. Like every chain
// it restarts its walk with each rule application, so applying a rule again places the same run.
class HelixSkeleton : public LineBasedSkeleton
{
public:
    HelixSkeleton();

    void renderLines(QVector<float>& lines, bool showNormals) override;
    QVector3D getVertex(int index) const override;
    int normalizeIndex(int index) const override;
    bool occupyVertex(int index) override;
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    QStringList getParamsNames() const override;
    // Rebuilds the helix points and segments from the pose.
    void update() override;

    const QList<QVector3D>& getHelixPoints() const { return helixPoints; }

private:
    void computeHelixPoints();
    void buildSegments();

    QList<QVector3D> helixPoints;
    float radius;
    float height;
    float risePerTurn;
    int pointsPerTurn;
};
