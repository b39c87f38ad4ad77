#pragma once

// The scene plug-in loader (DynamicLibrary) and the scene interface it hands out.
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/DynamicLibrary.h"
#include "core/SceneInterface.h"
