#pragma once

#include <QString>

class ModelingIngredient;

// What the rules engine asks of the element library, which implements it: the engine edits an
// ingredient's orientation and bounding sphere and saves the library, and empties the library's
// rule registry when the scene is cleared. The library sits above the engine and calls into it;
// through this the engine reaches back without including the library.
class IngredientLibrary
{
public:
    virtual ~IngredientLibrary() = default;
    // Empties the registry of the rules that loaded models brought.
    virtual void clearRules() = 0;
    // The ingredient of a protein type id, or null.
    virtual ModelingIngredient* getIngredient(int id) = 0;
    // An empty path saves to the library's own file.
    virtual void saveLibrary(QString filePath) = 0;
};
