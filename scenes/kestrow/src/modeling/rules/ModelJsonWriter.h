#pragma once

// Writers of the model documents (one skeletal model: name, rules, skeleton, element poses,
// bounding sphere) and of the scene document "scene.json" that lists the exported model files
// with their positions. Directories are joined as paths, never as text prefixes.

#include <QSet>
#include <QString>
#include <QStringList>

class ModelingRule;
class SkeletalModel;

// What an export wrote: the model documents saved, the rules they hold (each once, also when
// models share it), the files of the folder it wrote over, and whether every file went through (a
// failed one is logged where it fails).
struct ModelExport
{
    int modelFiles = 0;
    QSet<ModelingRule*> rules;
    QStringList replaced;
    bool complete = true;
};

// True when the document was written.
bool saveModelFile(QString path, SkeletalModel* model);
// The model and, before it, every sub-model under it, each to its own file in dir (created one
// level deep when missing).
void exportModelTree(QString dir, SkeletalModel* model);
// dir/scene.json naming each model by its file in dir; true when it was written.
bool saveSceneFile(QString dir, QSet<SkeletalModel*> models);
// The export of a whole scene: every model tree, then the scene document, with the files that
// ModelExportPlan names for the models.
ModelExport exportModels(QString dir, QSet<SkeletalModel*> models);
