#pragma once

// The immediate-mode overlay back-end.
// Plug-ins include it under this name; the declarations live in the files below.

#include "gui/ImGuiWrapper.h"
