#pragma once

#include "plugins/loaders/MolecularLoader.h"

#include <QList>
#include <QString>
#include <QStringList>

class ModelingIngredient;

// Loads the protein types of the library's ingredients, type k for the k-th ingredient: from the
// ingredient cache when it was made from the same structures, otherwise from the structure files
// (then the cache is written for the next start). Beside the cache lie a list of the structures it
// was made from, one per line, because the cache itself names its types only by number, and the
// size and modification time each structure file had then: a structure file that differs in
// either (also one replaced by an older file) makes the cache stale as well.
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
    static QString cacheMismatch(const QString& cacheDir, const QList<ModelingIngredient*>& ingredients);
    // The size and modification time of each structure file, in list order, as the cache records them.
    static QStringList structureStamps(const QList<ModelingIngredient*>& ingredients, const QStringList& names);
    // Empty when every structure file that exists has the size and time recorded for it; otherwise
    // the first one that differs, or why the record cannot be used.
    static QString changedStructure(const QString& stampsFile, const QList<ModelingIngredient*>& ingredients,
                                    const QStringList& names);
    void rebuildCache(const QString& cacheDir, const QList<ModelingIngredient*>& ingredients);
    // Removes the records of a cache that was not written, and says so.
    static void forgetCacheRecords(const QString& cacheDir);
    // Appends a type without atoms; its level-of-detail entries are added by addEmptyProxyEntries.
    void addEmptyType(const QString& idStr);
    // Gives every empty type its (empty) proxy entries, in type order, once the level count is known.
    void addEmptyProxyEntries(const QList<int>& emptyTypes);
};
