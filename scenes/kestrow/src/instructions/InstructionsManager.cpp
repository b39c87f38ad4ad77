/*
 * Builds a step list from a model's rules. elementNames collects the distinct parent and child
 * names and sorts them. getInstructionsForModel makes one step per name and attaches the picture
 * stored under that name, if setImage stored one.
 */
#include "instructions/InstructionsManager.h"

#include "instructions/InstructionStep.h"
#include "instructions/Instructions.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "rules/RulesManager.h"

#include <QStringList>
#include <algorithm>

namespace {

QStringList elementNames(const SkeletalModel* model)
{
    // The contains checks keep each name once even when many rules share it. Empty names are
    // dropped afterwards, so a rule with no parent or no child name adds no step for it.
    QStringList names;
    for (const ModelingRule* rule : model->getRules()) {
        if (!names.contains(rule->getChildName()))
            names.append(rule->getChildName());
        if (!names.contains(rule->getParentName()))
            names.append(rule->getParentName());
    }
    names.removeAll(QString());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

InstructionsManager::InstructionsManager(RulesManager* rulesManager)
    : rulesManager(rulesManager)
{
}

Instructions* InstructionsManager::getInstructions()
{
    const QList<SkeletalModel*> models = rulesManager ? rulesManager->getModels() : QList<SkeletalModel*>();
    return models.isEmpty() ? nullptr : getInstructionsForModel(models.first());
}

Instructions* InstructionsManager::getInstructionsForModel(const SkeletalModel* model)
{
    if (!model)
        return nullptr;
    auto* instructions = new Instructions();
    for (const QString& name : elementNames(model)) {
        auto* step = new InstructionStep();
        auto stored = images.find(name);
        if (stored != images.end())
            step->addImage(name, &stored.value());
        instructions->addStep(step);
    }
    return instructions;
}
