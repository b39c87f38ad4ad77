#pragma once

// The host's canvas under the name its documentation gives; declared in the file below.

#include "Canvas.h"
