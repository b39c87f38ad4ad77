/*
 * The grouping node's kind: name "Group" and type number 0.
 */
#include "scene/Group.h"

std::string Group::getElementTypeName()
{
    return "Group";
}

int Group::getElementType()
{
    return 0;
}
