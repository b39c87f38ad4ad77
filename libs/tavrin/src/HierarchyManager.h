#pragma once

// The ingredient type hierarchy.
// Plug-ins include it under this name; the declarations live in the files below.

#include "hierarchy/HierarchyManager.h"
