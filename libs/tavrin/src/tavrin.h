#pragma once

// The core object (Tavrin) with its resource registry and drawing helpers.
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/Tavrin.h"
