#pragma once

#include "plugins/loaders/MolecularLoader.h"

#include <QList>
#include <QString>

class ModelingIngredient;

// Loads the protein types of the library's ingredients, type k for the k-th ingredient: from the
// ingredient cache when it matches the library, otherwise from the structure files (then the cache
// is written for the next start).
class ModelingLoader : public MolecularLoader
{
public:
    explicit ModelingLoader(Tavrin* core);

    // dir is relative to the working directory ("data/modeling").
    void loadModeling(QString dir, QList<ModelingIngredient*> ingredients);
    void loadProteins(QList<ModelingIngredient*> ingredients);
    // True when every type's atom range lies inside the atom array.
    bool checkBuffers();
};
