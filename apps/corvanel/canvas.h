#pragma once

// The host's canvas under the name plug-ins include it by; declared in the file below.

#include "Canvas.h"
