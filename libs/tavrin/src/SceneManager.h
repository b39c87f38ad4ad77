#pragma once

// The scene recipe reader.
// Plug-ins include it under this name; the declarations live in the files below.

#include "scene/SceneManager.h"
