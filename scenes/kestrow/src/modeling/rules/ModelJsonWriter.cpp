#include "modeling/rules/ModelJsonWriter.h"

#include "core/FileSaver.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelFileNames.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "modeling/skeletons/Skeleton.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const int modelType = 2;

QJsonObject skeletonToJson(const Skeleton* skeleton)
{
    QJsonObject object;
    object.insert(QStringLiteral("Name"), skeleton->getName());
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
    if (!QDir(dir).exists() && !QDir().mkdir(dir))
        qWarning().noquote() << QStringLiteral("Cannot create the export directory %1").arg(dir);
}

} // namespace

bool saveModelFile(QString path, SkeletalModel* model)
{
    QJsonObject document;
    document.insert(QStringLiteral("Name"), model->getName());
    document.insert(QStringLiteral("Rules"), rulesToJson(model->getRules()));
    if (const Skeleton* skeleton = model->getSkeleton())
        document.insert(QStringLiteral("Skeleton"), skeletonToJson(skeleton));
    document.insert(QStringLiteral("Positions"), posesToJson(model));
    document.insert(QStringLiteral("BoundingSphere"), vector4DToJson(model->getCustomBoundingSphere()));
    return FileSaver::save(path, QStringLiteral("the model"), QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void exportModelTree(QString dir, SkeletalModel* model)
{
    ModelFileNames fileNames;
    ModelExport written;
    exportModelTree(dir, model, fileNames, written);
}

void exportModelTree(QString dir, SkeletalModel* model, ModelFileNames& fileNames, ModelExport& written)
{
    // Marking before the sub-models also stops a model that lists itself below it.
    if (!model || !fileNames.markWritten(model))
        return;
    makeDirectory(dir);
    const QSet<SceneRuleElement*> subelements = model->getSubelements();
    for (SceneRuleElement* element : subelements) {
        if (element != model && element->getType() == modelType)
            exportModelTree(dir, static_cast<SkeletalModel*>(element), fileNames, written);
    }
    const QString fileName = fileNames.fileNameFor(model);
    if (fileName.isEmpty())
        return;
    if (!saveModelFile(QDir(dir).filePath(fileName), model)) {
        written.complete = false;
        return;
    }
    ++written.modelFiles;
    const QSet<ModelingRule*> rules = model->getRules();
    for (const ModelingRule* rule : rules)
        written.rules.insert(rule);
}

bool saveSceneFile(QString dir, QSet<SkeletalModel*> models)
{
    ModelFileNames fileNames;
    return saveSceneFile(dir, models, fileNames);
}

bool saveSceneFile(QString dir, QSet<SkeletalModel*> models, ModelFileNames& fileNames)
{
    makeDirectory(dir);
    QJsonArray entries;
    for (SkeletalModel* model : qAsConst(models)) {
        const QString fileName = fileNames.fileNameFor(model);
        if (fileName.isEmpty())
            continue;
        entries.append(QJsonObject{{QStringLiteral("Name"), fileName},
                                   {QStringLiteral("Position"), vector3DToJson(model->getPosition())}});
    }
    return FileSaver::save(QDir(dir).filePath(QStringLiteral("scene.json")), QStringLiteral("the scene"),
                    QJsonDocument(QJsonObject{{QStringLiteral("SubModels"), entries}}).toJson(QJsonDocument::Indented));
}

ModelExport exportModels(QString dir, QSet<SkeletalModel*> models)
{
    ModelFileNames fileNames;
    ModelExport written;
    for (SkeletalModel* model : qAsConst(models))
        exportModelTree(dir, model, fileNames, written);
    if (!saveSceneFile(dir, models, fileNames))
        written.complete = false;
    return written;
}
