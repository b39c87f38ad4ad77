#pragma once

#include "scene/HierarchyElement.h"

#include <string>

// One ingredient of a scene recipe: a molecule with its structure file and its index in the
// scene's ingredient list.
struct Ingredient : HierarchyElement
{
    int ingredientId = 0;
    std::string pdbPath;
    std::string spareText;
    std::string pdb;

    std::string getElementTypeName() const override;
    int getElementType() const override;
};
