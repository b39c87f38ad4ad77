#include "library/ModelingLoader.h"

#include "library/ModelingIngredient.h"

ModelingLoader::ModelingLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

void ModelingLoader::loadModeling(QString dir, QList<ModelingIngredient*> ingredients)
{
    Q_UNUSED(dir);
    loadProteins(ingredients);
}

void ModelingLoader::loadProteins(QList<ModelingIngredient*> ingredients)
{
    Q_UNUSED(ingredients);
}

bool ModelingLoader::checkBuffers()
{
    return true;
}
