#pragma once

// Shader loading and building (Util) and the hot-reloading shader programs (DynamicShader).
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/Util.h"
#include "core/DynamicShader.h"
