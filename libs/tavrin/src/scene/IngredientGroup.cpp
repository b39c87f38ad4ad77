/*
 * The ingredient group record's kind: name "IngredientGroup", type number 1.
 */
#include "scene/IngredientGroup.h"

std::string IngredientGroup::getElementTypeName() const
{
    return "IngredientGroup";
}

int IngredientGroup::getElementType() const
{
    return 1;
}
