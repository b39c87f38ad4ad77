// Instruction steps taken from the models the rules manager holds.
#include "../rules/RulesCommandsGLFixture.h"

#include "instructions/InstructionStep.h"
#include "instructions/Instructions.h"
#include "instructions/InstructionsManager.h"
#include "modeling/ModelingRule.h"

#include <gtest/gtest.h>
#include <memory>

TEST_F(RulesCommandsGLTest, InstructionsFollowTheRulesOfTheManagersModel)
{
    // Built on the fixture's rules manager, it reads the model that manager holds, and with none
    // registered yet it gives no instructions.
    InstructionsManager instructionsManager(manager.get());
    EXPECT_EQ(instructionsManager.getInstructions(), nullptr) << "no model yet";

    ModelingRule first("membrane", "lipid", 0);
    // A rule with an empty parent name adds only its child's name as a step.
    ModelingRule second("", "channel", 0);
    SkeletalModel* model = registerLineModel(QVector3D(), QVector3D(0.1f, 0, 0));
    model->addRule(&first);
    model->addRule(&second);
    instructionsManager.setImage("lipid", QImage(2, 2, QImage::Format_ARGB32));

    // The test takes ownership of the returned instructions.
    const std::unique_ptr<Instructions> instructions(instructionsManager.getInstructions());
    ASSERT_NE(instructions, nullptr);
    QStringList names;
    for (const InstructionStep* step : instructions->getSteps())
        names.append(step->getImages().isEmpty() ? QString("-") : step->getImages().firstKey());
    EXPECT_EQ(names, QStringList({"-", "lipid", "-"})) << "channel, lipid, membrane; only lipid has a picture";
    // The model goes while its rules still exist.
    manager->deleteSkeletalModel(model);
}
