#pragma once

// The smooth camera.
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/SmoothCamera.h"
