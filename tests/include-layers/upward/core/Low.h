#pragma once
// A lower folder reaching up: the layer check must name this include.
#include "plugins/High.h"
