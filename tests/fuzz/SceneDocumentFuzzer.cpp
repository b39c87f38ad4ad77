// Scene documents (JSON) naming model documents beside them; one model document is there.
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
    // A function-local static runs its initialiser only once per process, so model.json is written
    // before the first scene is read and stays beside every later scene document.
    static const bool written = [] {
        const QByteArray model = R"({"Skeleton": {"Name": "PointSkeleton"}, "Rules": [{"ParentName": "a", "ChildName": "b", "Type": 0}]})";
        FuzzSupport::writeInput(reinterpret_cast<const uint8_t*>(model.constData()), size_t(model.size()),
                                QStringLiteral("model.json"));
        return true;
    }();
    Q_UNUSED(written)
    const QList<SkeletalModel*> models = loadSceneFile(FuzzSupport::writeInput(data, size, QStringLiteral("scene.json")));
    // Each model's rules are fetched before the model is deleted, because getRules needs the model
    // alive; the skeleton is reached the same way and deleted before the model.
    for (SkeletalModel* model : models) {
        const QSet<ModelingRule*> rules = model->getRules();
        qDeleteAll(rules);
        delete model->getSkeleton();
        delete model;
    }
    return 0;
}
