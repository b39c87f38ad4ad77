#include "modeling/rules/ModelJsonReader.h"

#include "core/InputFile.h"
#include "core/PathChecks.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/JsonDocumentCheck.h"
#include "modeling/rules/RuleJsonReader.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/skeletons/SkeletonFactory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {

// The document's top-level object. A document that is not valid JSON, not an object, or holds a
// rule count out of range, a number that is not finite as a float or one beyond the scene's reach
// is refused whole (logged), so that a damaged file never becomes an empty model in the scene, nor
// puts instances at infinity.
bool readObject(QFile& file, QJsonObject& object)
{
    QByteArray bytes;
    QString problem;
    if (!InputFile::readAll(file, InputFile::maxDocumentBytes, bytes, problem)) {
        qWarning().noquote() << QStringLiteral("%1: %2; the document is not read").arg(file.fileName(), problem);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning().noquote() << QStringLiteral("%1: not valid JSON at offset %2: %3; the document is not read")
                                    .arg(file.fileName())
                                    .arg(error.offset)
                                    .arg(error.errorString());
        return false;
    }
    if (!document.isObject()) {
        qWarning().noquote() << QStringLiteral("%1: the document is not a JSON object and is not read").arg(file.fileName());
        return false;
    }
    object = document.object();
    problem = JsonDocumentCheck::ruleProblem(object.value(QLatin1String("Rules")).toArray());
    if (problem.isEmpty()) {
        // The rules were checked whole just now, numbers included.
        QJsonObject rest = object;
        rest.remove(QLatin1String("Rules"));
        problem = JsonDocumentCheck::nonFiniteNumber(rest);
        if (problem.isEmpty())
            problem = JsonDocumentCheck::beyondSceneReach(rest);
    }
    if (!problem.isEmpty()) {
        qWarning().noquote() << QStringLiteral("%1: %2; the document is not read").arg(file.fileName(), problem);
        return false;
    }
    return true;
}

// The top-level object of the document at path, which is a kind ("model", "scene") of file.
bool readDocument(const QString& path, const QString& kind, QJsonObject& object)
{
    QFile file(path);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning().noquote() << QStringLiteral("Cannot read the %1 file %2: %3").arg(kind, path, problem);
        return false;
    }
    return readObject(file, object);
}

// The member the skeleton is read from: "Spine", the older name, wins when both are present.
QString skeletonKeyOf(const QJsonObject& document)
{
    return document.contains(QLatin1String("Spine")) ? QStringLiteral("Spine") : QStringLiteral("Skeleton");
}

// The skeleton of the document's member skeletonKey, or null without one (or of an unknown type).
// false, logged, when its parameters are no skeleton of its type: the document is refused.
bool readSkeleton(const QJsonObject& document, const QString& skeletonKey, const QString& path, Skeleton*& skeleton)
{
    skeleton = nullptr;
    const QJsonObject object = document.value(skeletonKey).toObject();
    const QString typeName = object.value(QLatin1String("Name")).toString();
    std::unique_ptr<Skeleton> made(SkeletonFactory::create(typeName));
    if (!made) {
        if (!typeName.isEmpty())
            qWarning().noquote() << QStringLiteral("%1: unknown skeleton type \"%2\"; the model is read without a skeleton")
                                        .arg(path, typeName);
        return true;
    }
    if (object.contains(QLatin1String("Params"))) {
        const QJsonObject params = object.value(QLatin1String("Params")).toObject();
        const QString problem = JsonDocumentCheck::negativeRadius(params, made->getParamsNames(),
                                                                  skeletonKey + QStringLiteral(".Params"));
        if (!problem.isEmpty()) {
            qWarning().noquote() << QStringLiteral("%1: %2; the document is not read").arg(path, problem);
            return false;
        }
        made->setParams(jsonToVector4D(params));
    }
    if (object.contains(QLatin1String("Translation")))
        made->setPosition(jsonToVector4D(object.value(QLatin1String("Translation")).toObject()).toVector3D());
    if (object.contains(QLatin1String("Rotation")))
        made->setRotation(jsonToQuaternion(object.value(QLatin1String("Rotation")).toObject()));
    skeleton = made.release();
    return true;
}

void readStoredPoses(const QJsonObject& poses, SkeletalModel* model)
{
    const QStringList names = poses.keys();
    for (const QString& name : names) {
        const QJsonObject pose = poses.value(name).toObject();
        if (pose.contains(QLatin1String("Position")))
            model->setStoredPosition(name, jsonToVector3D(pose.value(QLatin1String("Position")).toObject()));
        if (pose.contains(QLatin1String("Rotation")))
            model->setStoredRotation(name, jsonToQuaternion(pose.value(QLatin1String("Rotation")).toObject()));
    }
}

} // namespace

SkeletalModel* loadModelFile(QString path)
{
    QJsonObject document;
    if (!readDocument(path, QStringLiteral("model"), document))
        return nullptr;
    Skeleton* skeleton = nullptr;
    if (!readSkeleton(document, skeletonKeyOf(document), path, skeleton))
        return nullptr;
    auto* model = new SkeletalModel(skeleton, QFileInfo(path).fileName());
    if (document.contains(QLatin1String("BoundingSphere")))
        model->setCustomBoundingSphere(jsonToVector4D(document.value(QLatin1String("BoundingSphere")).toObject()));
    model->setRules(jsonToRules(document.value(QLatin1String("Rules")).toArray()));
    if (document.contains(QLatin1String("Positions")))
        readStoredPoses(document.value(QLatin1String("Positions")).toObject(), model);
    return model;
}

QList<SkeletalModel*> loadSceneFile(QString path)
{
    QList<SkeletalModel*> models;
    QJsonObject document;
    if (!readDocument(path, QStringLiteral("scene"), document))
        return models;
    const QDir sceneDirectory = QFileInfo(path).dir();
    const QJsonArray entries = document.value(QLatin1String("SubModels")).toArray();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QLatin1String("Name")).toString();
        if (name.isEmpty() || PathChecks::leavesFolder(name)) {
            qWarning().noquote() << QStringLiteral("%1: scene entry \"%2\" does not name a file of the scene's folder; skipped")
                                        .arg(path, name);
            continue;
        }
        SkeletalModel* model = loadModelFile(sceneDirectory.filePath(name));
        if (!model)
            continue;
        model->setPosition(jsonToVector3D(entry.value(QLatin1String("Position")).toObject()), false);
        models.append(model);
    }
    return models;
}
