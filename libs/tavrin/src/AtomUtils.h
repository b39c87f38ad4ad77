#pragma once

// Atom helpers of the molecular loaders.
// Plug-ins include it under this name; the declarations live in the files below.

#include "plugins/loaders/AtomUtils.h"
