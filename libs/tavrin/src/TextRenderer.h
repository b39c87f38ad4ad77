#pragma once

// The 3D text label renderer.
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/TextRenderer.h"
