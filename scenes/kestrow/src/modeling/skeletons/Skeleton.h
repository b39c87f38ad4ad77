#pragma once

// The geometric spine of a skeletal model. The rules engine asks it where to put the children of a
// rule (a random position at a distance, a position next to a placed element, a position that a
// stored relation describes, the closest point) and for the normal, direction, axis and side that
// orient them; it turns a placed element back into a relation, and draws itself into the rules
// layer. A kind caches its world geometry in update() from the pose and its parameters.
//   - construction, identity, destruction
//   - placement
//   - relations
//   - drawing
//   - vertices
//   - frame vectors
//   - parameters and rule application
//   - pose and marks
//   - triangle helpers shared by the rectangle and triangle kinds

#include <QQuaternion>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>
#include <QVector4D>
#include <random>

class ModelingRule;
class ModelingRuleRelation;
class SceneRuleElement;
class TriangleSkeleton;

class Skeleton
{
public:
    // Takes the next value of the process-wide skeleton counter (starting at 1, never reset).
    explicit Skeleton(QString typeName);
    // The rules engine deletes skeletons through this type; kinds release their sub-skeletons.
    virtual ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    virtual QString getTypeName() const;

    // Placement. A random position at distance from the skeleton on the side the rule's NormalSide
    // chooses; closestPoint receives the skeleton point it was measured from.
    virtual QVector3D getRandomPosition(float distance, ModelingRule* rule, QVector3D& closestPoint) = 0;
    // A position next to an element already placed; false when none is acceptable.
    virtual bool getRelativePosition(ModelingRule* rule, ModelingRuleRelation* relation, SceneRuleElement* element,
                                     QVector3D& position, QVector3D& closestPoint) = 0;
    virtual QVector3D getClosestPoint(QVector3D p) const = 0;
    // -1 when the kind has no vertices.
    virtual int getClosestVertexIndex(QVector3D p) const = 0;

    // Relations. A new record the caller owns, or null when the kind cannot describe the point.
    virtual ModelingRuleRelation* computeRelation(QVector3D p, int vertexIndex) = 0;
    virtual QVector3D getRelationPosition(ModelingRuleRelation* relation, int vertexIndex) = 0;

    // Drawing into the rules layer's buffers.
    virtual void renderLines(QVector<float>& lines, bool showNormals) = 0;
    virtual void renderTriangles(QVector<float>& triangles, float weight);

    // Vertices
    virtual QVector3D getVertex(int index) const = 0;
    virtual int normalizeIndex(int index) const;
    virtual int getVerticesCount() const = 0;
    // The placement points that relative rules walk over.
    virtual int getPointsCount() const;
    virtual bool occupyVertex(int index);

    // Frame vectors, none of them normalised.
    virtual QVector3D getNormal() const;
    // The rules engine passes a null face; the mesh kinds then use their current face.
    virtual QVector3D getNormalAt(int index, const QVector4D& sphere, TriangleSkeleton* face);
    virtual QVector3D getLocalNormal() const;
    virtual QVector3D getDirection(QVector3D p) const;
    virtual QVector3D getAxis() const;
    // getAxis() x getNormal().
    virtual QVector3D getSide() const;

    // Parameters and rule application
    virtual QVector4D getParams() const;
    virtual void setParams(QVector4D params);
    // Takes the source's shape: its parameters, its molecular scaling and whatever else a kind's
    // geometry is made of (a mesh file, a list of points), so a skeleton of the same kind made by
    // the factory becomes a copy. The pose is not taken.
    virtual void copyShapeFrom(const Skeleton& source);
    virtual QStringList getParamsNames() const;
    virtual void prepareRules();
    virtual void finishRules();
    virtual void setSelected(bool selected);
    virtual void update();
    virtual void exportObj(QString path, float molecularScaling);
    virtual int getPointsStep() const;
    // Stored only: no kind's geometry follows the scale.
    virtual void setScale(QVector3D scale);

    int getId() const { return id; }
    QString getName() const { return typeName; }
    QVector3D getPosition() const { return position; }
    QQuaternion getRotation() const { return rotation; }
    QVector3D getScale() const { return scale; }
    float getScaling() const { return molecularScaling; }
    bool isSelected() const { return selected; }
    bool isVisible() const { return visible; }

    // Pose and marks; the pose setters recompute the geometry.
    void setPosition(QVector3D value);
    void setRotation(QQuaternion value);
    void setScaling(float value);
    void setVisible(bool value) { visible = value; }

    // Triangle helpers over three vertices of getVertex.
    // A + s (B - A) + t (C - A) + d n, with (s, t) the relation's parameters, d its distance and n
    // the unit normal of (B - A) x (C - A).
    QVector3D getTrianglePosition(ModelingRuleRelation* relation, int a, int b, int c) const;
    // The inverse of getTrianglePosition for points that project inside the triangle; the rotation
    // turns the triangle's normal towards the point.
    ModelingRuleRelation* computeTriangleRelation(QVector3D p, int a, int b, int c) const;

protected:
    int id;
    QVector3D position;
    QVector3D localNormal;
    QVector3D scale;
    QQuaternion rotation;
    bool selected;
    bool visible;
    QString typeName;
    // Every skeleton starts from the same default seed, so equal skeletons draw equal sequences.
    std::mt19937 randomEngine;
    std::uniform_real_distribution<float> uniformSigned;
    std::uniform_real_distribution<float> uniformUnit;
    std::normal_distribution<float> normalDistribution;
    float molecularScaling;
};
