#pragma once

#include <string>
#include <vector>

// Base of the records of a scene recipe: compartments, ingredient groups and ingredients.
// path and idPath list the ancestors from the parent up to the root.
struct HierarchyElement
{
    std::string name;
    int id = 0;
    std::vector<std::string> path;
    std::vector<int> idPath;

    virtual std::string getElementTypeName() const = 0;
    virtual int getElementType() const = 0;
    // Declared after the two operations so that they keep the first two slots.
    virtual ~HierarchyElement() = default;
};
