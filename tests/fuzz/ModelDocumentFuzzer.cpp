// Model documents (JSON).
#include "FuzzSupport.h"

#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelJsonReader.h"
#include "modeling/skeletons/Skeleton.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::start(FuzzSupport::Needs::Nothing);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A rejected document answers null; otherwise the rules, the skeleton and the model are each
    // deleted here by their own calls.
    SkeletalModel* model = loadModelFile(FuzzSupport::writeInput(data, size, QStringLiteral("model.json")));
    if (!model)
        return 0;
    // The rules are copied out before anything is deleted, so none of them is reached through a
    // freed model.
    const QSet<ModelingRule*> rules = model->getRules();
    qDeleteAll(rules);
    delete model->getSkeleton();
    delete model;
    return 0;
}
