#pragma once

#include "plugins/loaders/MolecularLoader.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class ModelingIngredient;

// Loads the protein types of the library's ingredients, type k for the k-th ingredient: from the
// ingredient cache when it was made from the same structures, otherwise from the structure files
// (then the cache is written for the next start). Beside the cache lies a list of the structures
// it was made from, one per line, because the cache itself names its types only by number; a
// structure file modified after the cache was written makes it stale as well.
class ModelingLoader : public MolecularLoader
{
public:
    explicit ModelingLoader(Tavrin* core);

    // dir is relative to the working directory ("data/modeling").
    void loadModeling(QString dir, QList<ModelingIngredient*> ingredients);
    // One type per ingredient, in list order. An ingredient whose structure cannot be read keeps
    // its slot as an empty type (no atoms, so nothing is drawn or placed), with a log line naming
    // the file, so the types after it stay with their own ingredients. Returns the number of such
    // empty types.
    int loadProteins(QList<ModelingIngredient*> ingredients);
    // True when every type's atom range lies inside the atom array.
    bool checkBuffers();

private:
    // The structure each ingredient's type is read from, in list order.
    static QStringList structureNames(const QList<ModelingIngredient*>& ingredients);
    // Empty when the cache holds one type per ingredient and was made from their structures;
    // otherwise why it cannot be used.
    static QString cacheMismatch(const QString& cacheFile, const QString& namesFile,
                                 const QList<ModelingIngredient*>& ingredients);
    // Empty when no structure file is newer than the cache; otherwise the first one that is.
    static QString changedStructure(const QDateTime& cacheWritten, const QList<ModelingIngredient*>& ingredients,
                                    const QStringList& names);
    void rebuildCache(const QString& cacheDir, const QList<ModelingIngredient*>& ingredients);
    // Appends a type without atoms; its level-of-detail entries are added by addEmptyProxyEntries.
    void addEmptyType(const QString& idStr);
    // Gives every empty type its (empty) proxy entries, in type order, once the level count is known.
    void addEmptyProxyEntries(const QList<int>& emptyTypes);
};
