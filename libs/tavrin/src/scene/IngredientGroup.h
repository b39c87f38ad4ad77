#pragma once

#include "scene/HierarchyElement.h"

#include <vector>

struct Ingredient;

// A group of ingredients inside a compartment, in file order.
struct IngredientGroup : HierarchyElement
{
    std::vector<Ingredient*> ingredients;

    std::string getElementTypeName() const override;
    int getElementType() const override;
};
