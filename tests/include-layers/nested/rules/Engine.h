#pragma once
// The engine reaching up to the library above it: the check must name this include.
#include "library/Shelf.h"
#include "modeling/Record.h"
