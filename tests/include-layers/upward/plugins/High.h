#pragma once
// A higher folder reaching down, which is allowed, and a header the library does not hold.
#include "core/Low.h"
#include "ui_High.h"
