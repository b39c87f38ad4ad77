#pragma once

// Writers of the model documents (one skeletal model: name, rules, skeleton, element poses,
// bounding sphere) and of the scene document "scene.json" that lists the exported model files
// with their positions. Directories are joined as paths, never as text prefixes.

#include <QSet>
#include <QString>

class ModelFileNames;
class SkeletalModel;

void saveModelFile(QString path, SkeletalModel* model);
// The model and, before it, every sub-model under it, each to its own file in dir (created one
// level deep when missing).
void exportModelTree(QString dir, SkeletalModel* model);
void exportModelTree(QString dir, SkeletalModel* model, ModelFileNames& fileNames);
// dir/scene.json naming each model by its file in dir.
void saveSceneFile(QString dir, QSet<SkeletalModel*> models);
void saveSceneFile(QString dir, QSet<SkeletalModel*> models, ModelFileNames& fileNames);
// The export of a whole scene: every model tree, then the scene document, with one set of unique
// file names.
void exportModels(QString dir, QSet<SkeletalModel*> models);
