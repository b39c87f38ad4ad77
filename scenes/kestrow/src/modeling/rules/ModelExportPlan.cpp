/*
 * Builds the plan by walking each exported model's tree depth first with a single ModelFileNames,
 * which hands out the file names and remembers which models were already visited. The tree walk
 * fills the model documents and the refused names. A second loop over the same list then fills the
 * scene entries from the names the walk already assigned. The scene document's name is reserved
 * from the start, so no model can take it.
 */
#include "modeling/rules/ModelExportPlan.h"

#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The element type that addTree treats as a sub-model to descend into.
const int modelType = 2;

} // namespace

ModelExportPlan::ModelExportPlan(const QSet<SkeletalModel*>& models)
{
    ModelFileNames fileNames({sceneFileName()});
    // One pass over the set: a second one could meet the models in another order.
    const QList<SkeletalModel*> exported(models.cbegin(), models.cend());
    for (SkeletalModel* model : exported)
        addTree(model, fileNames);
    for (SkeletalModel* model : exported) {
        // The null check matters here because fileNameFor reads the model's name.
        if (!model)
            continue;
        // Returns the name addTree already assigned, so the scene entry points at the very file
        // the model's document goes to; an empty name means the model was refused, and it gets no
        // entry.
        const QString fileName = fileNames.fileNameFor(model);
        if (!fileName.isEmpty())
            entries.append({model, fileName});
    }
}

void ModelExportPlan::addTree(SkeletalModel* model, ModelFileNames& fileNames)
{
    // Marking before the sub-models also stops a model that lists itself below it.
    if (!model || !fileNames.markWritten(model))
        return;
    const QSet<SceneRuleElement*> subelements = model->getSubelements();
    for (SceneRuleElement* element : subelements) {
        if (element != model && element->getType() == modelType)
            addTree(static_cast<SkeletalModel*>(element), fileNames);
    }
    // The name is taken only after the sub-models, so on a clash the sub-model deeper in the tree
    // keeps the plain name.
    const QString fileName = fileNames.fileNameFor(model);
    if (fileName.isEmpty())
        refused.append(model->getName());
    else
        documents.append({model, fileName});
}

QSet<ModelingRule*> ModelExportPlan::rules() const
{
    QSet<ModelingRule*> held;
    // unite keeps a rule once even when several models hold it.
    for (const ModelFile& document : documents)
        held.unite(document.model->getRules());
    return held;
}

QStringList ModelExportPlan::existingIn(const QString& dir) const
{
    // scene.json is listed because every export writes it.
    QStringList written{sceneFileName()};
    for (const ModelFile& document : documents)
        written.append(document.fileName);
    QStringList existing;
    for (const QString& fileName : written) {
        if (QFileInfo::exists(QDir(dir).filePath(fileName)))
            existing.append(fileName);
    }
    existing.sort();
    return existing;
}
