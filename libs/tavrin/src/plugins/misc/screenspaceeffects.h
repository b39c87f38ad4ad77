#pragma once

// The screen-space effects.
// Plug-ins include it under this name; the declarations live in the files below.

#include "plugins/misc/ScreenSpaceEffects.h"
