#pragma once

#include "scene/HierarchyElement.h"

#include <vector>

struct IngredientGroup;

// A compartment of a scene recipe with its child compartments and ingredient groups, in file
// order. The root compartment is the scene itself.
struct Compartment : HierarchyElement
{
    std::vector<Compartment*> compartments;
    std::vector<IngredientGroup*> ingredientGroups;

    std::string getElementTypeName() const override;
    int getElementType() const override;
};
