#pragma once

// The host's main window under the name plug-ins include it by; declared in the file below.

#include "MainWindow.h"
