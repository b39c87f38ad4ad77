#pragma once

#include "modeling/skeletons/Skeleton.h"

// A flat quadrilateral in the skeleton's local XZ plane, a rectangle of sizeX by sizeY that the
// shear turns into a parallelogram. Its corners A, B, C, D run around the face; the face normal is
// (D - A) x (B - A). It is also the face of the box skeleton, which sets the corners directly.
class RectangleSkeleton : public Skeleton
{
public:
    // 0.02 by 0.02, no shear.
    RectangleSkeleton();
    // The default rectangle with the given corners, until the next update() re-places them from
    // the pose and the sizes.
    RectangleSkeleton(QVector3D a, QVector3D b, QVector3D c, QVector3D d);

    // Stores the corners without touching the pose or the sizes.
    void setCorners(QVector3D a, QVector3D b, QVector3D c, QVector3D d);
    QVector3D getCornerA() const { return cornerA; }
    QVector3D getCornerB() const { return cornerB; }
    QVector3D getCornerC() const { return cornerC; }
    QVector3D getCornerD() const { return cornerD; }
    // The face's edges (and, when selected, its normal) under the given id: the box draws its faces
    // with its own id.
    void renderFace(QVector<float>& lines, bool showNormals, int drawId) const;

    QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) override;
    // The projection of the element's position plus the relation's translation onto the face
    // plane, pushed to the side opposite the normal; false when it lies outside the face.
    bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                             QVector3D& position, QVector3D& closestPoint) override;
    QVector3D getClosestPoint(QVector3D p) const override;
    // On equal distances the later corner.
    int getClosestVertexIndex(QVector3D p) const override;
    ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) override;
    QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) override;
    void renderLines(QVector<float>& lines, bool showNormals) override;
    QVector3D getVertex(int index) const override;
    int getVerticesCount() const override;
    // (D - A) x (B - A), not normalised.
    QVector3D getNormal() const override;
    QVector3D getLocalNormal() const override;
    // (sizeX, sizeY, shear, 0).
    QVector4D getParams() const override;
    void setParams(QVector4D value) override;
    QStringList getParamsNames() const override;
    void update() override;

private:
    QVector3D cornerA;
    QVector3D cornerB;
    QVector3D cornerC;
    QVector3D cornerD;
    float sizeX;
    float sizeY;
    float shear;
};
