#pragma once

// The scene graph and its elements.
// Plug-ins include it under this name; the declarations live in the files below.

#include "scene/SceneGraph.h"
#include "scene/SceneElement.h"
