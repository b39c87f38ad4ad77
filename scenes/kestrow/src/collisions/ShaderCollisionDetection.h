#pragma once

// A collision structure whose test runs on the GPU: one compute dispatch compares a protein
// instance with every protein instance of the protein renderer by the bounding radii of their
// protein types, and the host reads back which instances overlap. Registration and queries are
// those of the base class; only the collision query differs.

#include "collisions/CollisionDetection.h"
#include "core/GLName.h"

#include <QtGlobal>

class QOpenGLShaderProgram;
class Tavrin;

class ShaderCollisionDetection : public CollisionDetection
{
public:
    // Needs a current OpenGL 4.3 context.
    ShaderCollisionDetection(Tavrin* core, ProteinRenderer* renderer);
    ~ShaderCollisionDetection() override;

    // The lowest instance index at or above referencesCount whose sphere overlaps that of
    // instance, or noCollision.
    int testInstance(int instance, int referencesCount, float compensation);
    SceneRuleElement* isInCollision(SceneRuleElement* e, float compensation) override;

    // Instance 0 is a valid answer, so "none" needs its own value.
    static constexpr int noCollision = -1;

private:
    bool resultsFitInBuffer(qint64 entries) const;
    void bindRendererBuffers();
    void dispatchCovering(qint64 invocations);
    int firstOverlappingInstance(const float* results, int instances) const;

    QOpenGLShaderProgram* program = nullptr;
    Tavrin* core;
    ProteinRenderer* renderer;
    GLName resultBuffer;
};
