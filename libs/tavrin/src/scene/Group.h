#pragma once

#include "scene/SceneElement.h"

// A grouping node; the root of every scene graph.
class Group : public SceneElement
{
public:
    Group() = default;

    std::string getElementTypeName() override;
    int getElementType() override;
};
