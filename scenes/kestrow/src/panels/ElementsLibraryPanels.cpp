#include "library/ElementsLibrary.h"

// The element library's panel, made and filled on the panel side: the library includes no panel.

#include "panels/ElementsLibraryWidget.h"

void ElementsLibrary::createWidget(bool limitedMode)
{
    if (!widget) {
        widget = new ElementsLibraryWidget(nullptr);
        widget->setLimitedMode(limitedMode);
    }
    widget->setIngredients(ingredients);
    widget->setModels(models.keys());
    widget->setSkeletons(getSkeletonNames());
    widget->setMeshes(meshes.keys());
}
