// A plug-in author includes the library's and the host's headers by the names their documentation
// gives. This file is the test: it includes each of them by that name alone, and each must bring
// in the types it is documented to declare.

#include "AtomUtils.h"
#include "HierarchyManager.h"
#include "ImGuiWrapper.h"
#include "SceneGraph.h"
#include "SceneManager.h"
#include "SmoothCamera.h"
#include "TextRenderer.h"
#include "canvas.h"
#include "dynamiclibrary.h"
#include "mainwindow.h"
#include "plugins/misc/screenspaceeffects.h"
#include "plugins/mviewplugin.h"
#include "plugins/views/ProteinRenderer.h"
#include "tavrin.h"
#include "util.h"

#include <gtest/gtest.h>
#include <type_traits>

namespace {

// Complete types only: a forward declaration would not do for a class a plug-in derives from or
// calls into.
template <typename... Types> constexpr bool allComplete()
{
    return ((sizeof(Types) > 0) && ...);
}

TEST(DocumentedHeadersTest, DeclareTheTypesTheyAreDocumentedFor)
{
    static_assert(allComplete<Tavrin, TavrinObject, MPlugin, MViewPlugin, MLoaderPlugin, MData, Util, DynamicShader,
                              DynamicLibrary, SceneInterface, SmoothCamera, TextRenderer, ImGuiWrapper, SceneGraph,
                              SceneElement, SceneManager, HierarchyManager, ProteinRenderer, ScreenSpaceEffects,
                              AtomUtils, MainWindow, Canvas>());
    static_assert(std::is_base_of<MPlugin, MViewPlugin>::value, "views derive from the plug-in base");
    static_assert(std::has_virtual_destructor<SceneInterface>::value, "scenes are deleted through the interface");
    SUCCEED();
}

} // namespace
