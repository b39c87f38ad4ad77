#pragma once
// A folder file including an entry header: the layer check must name this include.
#include "tavrin.h"
