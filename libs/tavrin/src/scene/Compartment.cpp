/*
 * Names the record kind; its type number 0 is also the one Group returns.
 */
#include "scene/Compartment.h"

std::string Compartment::getElementTypeName() const
{
    return "Compartment";
}

int Compartment::getElementType() const
{
    return 0;
}
