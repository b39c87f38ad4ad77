#include "rules/RulesManager.h"

// The rules manager meets the element library here, on the library's side: the engine knows the
// library only as the IngredientLibrary it declares, so no engine file includes the library.

#include "library/ElementsLibrary.h"

void RulesManager::setElementsLibrary(ElementsLibrary* elementsLibrary)
{
    library = elementsLibrary;
}
