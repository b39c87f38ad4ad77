#pragma once

// The rules scene with a scripted gizmo, and a helper that links elements under a model.

#include "gizmo/GizmoKit.h"
#include "kestrow/support/RulesSceneGLFixture.h"
#include "modeling/ModelingRule.h"

// Answers isOver / isUsing as the test sets them.
class RulesTestGizmo : public GizmoKit
{
public:
    void beginFrame() override {}
    void setRect(float, float, float, float) override {}
    void manipulate(const float*, const float*, int, int, float*, float*, const float*, const float*,
                    const float*) override
    {
    }
    bool isOver() const override { return over; }
    bool isUsing() const override { return usingHandle; }

    bool over = false;
    bool usingHandle = false;
};

class RulesManagerGLTest : public RulesSceneGLTest
{
protected:
    void start() override
    {
        RulesSceneGLTest::start();
        manager->setGizmoKit(&gizmo);
    }

    // Links a registered element under a model as if the rule had placed it there.
    void placeUnder(SkeletalModel* model, ModelingRule* rule, SceneRuleElement* element)
    {
        model->addChild(rule, element);
    }

    RulesTestGizmo gizmo;
};
