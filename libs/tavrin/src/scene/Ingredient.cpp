/*
 * The ingredient record's kind: name "Ingredient", type number 2.
 */
#include "scene/Ingredient.h"

std::string Ingredient::getElementTypeName() const
{
    return "Ingredient";
}

int Ingredient::getElementType() const
{
    return 2;
}
