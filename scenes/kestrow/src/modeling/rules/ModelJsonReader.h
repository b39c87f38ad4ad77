#pragma once

// Readers of the model documents and of the scene document. They return new, unregistered models
// (with their skeletons, rules and relation records) that the caller registers.

#include <QList>
#include <QString>

class SkeletalModel;

// The model of the document at path, named after the file; null when the file cannot be opened
// or the document is refused (invalid JSON, a rule count out of range, a number that is not
// finite as a float; logged with the file and the key). A skeleton type the factory does not know gives a model without a skeleton (logged).
SkeletalModel* loadModelFile(QString path);
// The models the scene document names, read from its directory and placed at their scene
// positions, in array order; entries that cannot be read or whose name would leave the directory
// are left out. A scene document that is refused as a model document would be gives no models.
QList<SkeletalModel*> loadSceneFile(QString path);
