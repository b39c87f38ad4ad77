#pragma once

// The plug-in and data-set bases: MPlugin, MViewPlugin, MLoaderPlugin, MData and the core's signal
// carrier TavrinObject.
// Plug-ins include it under this name; the declarations live in the files below.

#include "core/MPlugin.h"
#include "core/MViewPlugin.h"
#include "core/MLoaderPlugin.h"
#include "core/MData.h"
#include "core/TavrinObject.h"
