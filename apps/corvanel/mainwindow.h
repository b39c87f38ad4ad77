#pragma once

// The host's main window under the name its documentation gives; declared in the file below.

#include "MainWindow.h"
