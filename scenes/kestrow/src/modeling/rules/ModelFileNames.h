#pragma once

#include <QMap>
#include <QSet>
#include <QString>

class SkeletalModel;

// The file names of the models of one export. A model's file is its name without ".json" plus
// ".json"; when another model of the export already has that file, "-2", "-3", ... go before the
// extension, so two models of one name never overwrite each other. A name that would leave the
// export folder ("/", "\\" or "..") gets no file; the writer says so, not the naming, which also
// serves the question asked before an export.
class ModelFileNames
{
public:
    // `reserved`: files of the export that are no model's (the scene document), which a model named
    // like one must not overwrite.
    explicit ModelFileNames(const QSet<QString>& reserved = {});

    // The same text for the same model throughout the export; empty when the name is refused.
    QString fileNameFor(SkeletalModel* model);
    // True the first time only: each model is written once per export.
    bool markWritten(SkeletalModel* model);

private:
    QMap<SkeletalModel*, QString> assigned;
    QSet<QString> taken;
    QSet<SkeletalModel*> written;
};
