#pragma once

// The files one export of models writes, found without writing anything: every model tree in the
// order the writer takes it (the sub-models under a model before the model, each model once), each
// model with its file name, then the scene document. The writer writes what the plan lists, so a
// question asked before an export names exactly the files the export would replace.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class ModelFileNames;
class ModelingRule;
class SkeletalModel;

class ModelExportPlan
{
public:
    struct ModelFile
    {
        SkeletalModel* model;
        QString fileName;
    };

    static QString sceneFileName() { return QStringLiteral("scene.json"); }

    explicit ModelExportPlan(const QSet<SkeletalModel*>& models);

    // The model documents in writing order; a model whose name would leave the folder has none.
    const QList<ModelFile>& modelFiles() const { return documents; }
    // The exported models themselves (not the sub-models under them) with their files, in the order
    // the scene document lists them.
    const QList<ModelFile>& sceneEntries() const { return entries; }
    // The names of the models that get no file because they would leave the export folder.
    const QStringList& refusedNames() const { return refused; }
    // The rules the model documents hold, each once, also when models share one.
    QSet<ModelingRule*> rules() const;
    // The files of the folder that the export would write over, by name, sorted.
    QStringList existingIn(const QString& dir) const;

private:
    void addTree(SkeletalModel* model, ModelFileNames& fileNames);

    QList<ModelFile> documents;
    QList<ModelFile> entries;
    QStringList refused;
};
