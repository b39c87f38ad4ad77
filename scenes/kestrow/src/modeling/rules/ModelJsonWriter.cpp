/*
 * Turns models into JSON documents and writes them through FileSaver. The exports first build a
 * ModelExportPlan and write exactly what it lists: the model documents in tree order, then the
 * scene document. exportModels records which files existed before anything is written, counts the
 * model documents saved, collects their rules, and clears complete on any failed save.
 * exportModelTree writes only the model documents of one tree and drops the tally. saveSceneFile
 * writes only the scene document.
 */
#include "modeling/rules/ModelJsonWriter.h"

#include "core/FileSaver.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelExportPlan.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "modeling/skeletons/Skeleton.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject skeletonToJson(const Skeleton* skeleton)
{
    QJsonObject object;
    object.insert(QStringLiteral("Name"), skeleton->getName());
    // Translation is written as a 3D vector; the reader takes it as a 4D vector with W read as 0
    // and keeps X, Y and Z.
    object.insert(QStringLiteral("Translation"), vector3DToJson(skeleton->getPosition()));
    object.insert(QStringLiteral("Rotation"), quaternionToJson(skeleton->getRotation()));
    object.insert(QStringLiteral("Params"), vector4DToJson(skeleton->getParams()));
    return object;
}

// One pose per element name: the first element of a name met, rule by rule.
QJsonObject posesToJson(SkeletalModel* model)
{
    QJsonObject poses;
    QSet<QString> written;
    const QSet<ModelingRule*> rules = model->getRules();
    for (ModelingRule* rule : rules) {
        const QSet<SceneRuleElement*> elements = model->getElements(rule);
        for (SceneRuleElement* element : elements) {
            const QString name = element->getName();
            // The model itself is skipped: its position goes into the scene document instead. A
            // repeated name is skipped because the reader keys stored poses by name, so a second
            // pose could only overwrite the first.
            if (element == model || written.contains(name))
                continue;
            poses.insert(name, QJsonObject{{QStringLiteral("Position"), vector3DToJson(element->getPosition())},
                                           {QStringLiteral("Rotation"), quaternionToJson(element->getRotation())}});
            written.insert(name);
        }
    }
    return poses;
}

void makeDirectory(const QString& dir)
{
    // mkdir creates only the last level of the path. A failure is only logged; the save that
    // follows reports its own failure.
    if (!QDir(dir).exists() && !QDir().mkdir(dir))
        qWarning().noquote() << QStringLiteral("Cannot create the export directory %1").arg(dir);
}

void writeModelFiles(const QString& dir, const ModelExportPlan& plan, ModelExport& written)
{
    for (const QString& name : plan.refusedNames())
        qWarning().noquote() << QStringLiteral("Model name \"%1\" would leave the export folder; the model is not exported")
                                    .arg(name);
    for (const ModelExportPlan::ModelFile& document : plan.modelFiles()) {
        // A document that fails counts neither in modelFiles nor in rules, and the remaining
        // documents are still tried.
        if (!saveModelFile(QDir(dir).filePath(document.fileName), document.model)) {
            written.complete = false;
            continue;
        }
        ++written.modelFiles;
        written.rules.unite(document.model->getRules());
    }
}

bool writeSceneFile(const QString& dir, const ModelExportPlan& plan)
{
    // This runs again here because saveSceneFile reaches this function without going through
    // exportModels.
    makeDirectory(dir);
    QJsonArray entries;
    for (const ModelExportPlan::ModelFile& entry : plan.sceneEntries())
        entries.append(QJsonObject{{QStringLiteral("Name"), entry.fileName},
                                   {QStringLiteral("Position"), vector3DToJson(entry.model->getPosition())}});
    return FileSaver::save(QDir(dir).filePath(ModelExportPlan::sceneFileName()), QStringLiteral("the scene"),
                           QJsonDocument(QJsonObject{{QStringLiteral("SubModels"), entries}}).toJson(QJsonDocument::Indented));
}

} // namespace

bool saveModelFile(QString path, SkeletalModel* model)
{
    QJsonObject document;
    document.insert(QStringLiteral("Name"), model->getName());
    document.insert(QStringLiteral("Rules"), rulesToJson(model->getRules()));
    // A model without a skeleton gets no Skeleton member in its document.
    if (const Skeleton* skeleton = model->getSkeleton())
        document.insert(QStringLiteral("Skeleton"), skeletonToJson(skeleton));
    document.insert(QStringLiteral("Positions"), posesToJson(model));
    document.insert(QStringLiteral("BoundingSphere"), vector4DToJson(model->getCustomBoundingSphere()));
    return FileSaver::save(path, QStringLiteral("the model"), QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void exportModelTree(QString dir, SkeletalModel* model)
{
    if (!model)
        return;
    makeDirectory(dir);
    ModelExport written;
    // The tally is dropped, so a failed save shows only in the log.
    writeModelFiles(dir, ModelExportPlan({model}), written);
}

bool saveSceneFile(QString dir, QSet<SkeletalModel*> models)
{
    return writeSceneFile(dir, ModelExportPlan(models));
}

ModelExport exportModels(QString dir, QSet<SkeletalModel*> models)
{
    const ModelExportPlan plan(models);
    ModelExport written;
    // This is asked before makeDirectory and before any write, so it names only files that were
    // there before the export.
    written.replaced = plan.existingIn(dir);
    makeDirectory(dir);
    writeModelFiles(dir, plan, written);
    // The scene document is written even when some model documents failed.
    if (!writeSceneFile(dir, plan))
        written.complete = false;
    return written;
}
