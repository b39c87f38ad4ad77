/*
 * Hands out unique file names within one export and records which models were already written.
 * Each is kept in its own set, so naming a model does not mark it written, nor the reverse.
 */
#include "modeling/rules/ModelFileNames.h"

#include "core/PathChecks.h"
#include "modeling/SkeletalModel.h"

ModelFileNames::ModelFileNames(const QSet<QString>& reserved)
    : taken(reserved)
{
}

QString ModelFileNames::fileNameFor(SkeletalModel* model)
{
    // The cached result, empty included, means a refused name is not checked again and a model
    // never gets a second file.
    const auto known = assigned.constFind(model);
    if (known != assigned.constEnd())
        return known.value();
    const QString modelName = model->getName();
    QString fileName;
    if (!PathChecks::leavesFolder(modelName)) {
        const QString base = QString(modelName).remove(QStringLiteral(".json"));
        fileName = base + QStringLiteral(".json");
        // For "tree" with "tree.json" taken, the loop tries "tree-2.json", then "tree-3.json",
        // until it finds a free name.
        for (int copy = 2; taken.contains(fileName); ++copy)
            fileName = QStringLiteral("%1-%2.json").arg(base).arg(copy);
        taken.insert(fileName);
    }
    assigned.insert(model, fileName);
    return fileName;
}

bool ModelFileNames::markWritten(SkeletalModel* model)
{
    if (written.contains(model))
        return false;
    written.insert(model);
    return true;
}
