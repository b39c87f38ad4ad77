#pragma once
// The library reaching down to the engine: allowed.
#include "rules/Engine.h"
