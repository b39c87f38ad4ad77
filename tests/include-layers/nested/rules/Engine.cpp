// The engine reaching a window, a nested layer above it: the check must name this include too.
#include "rules/Engine.h"
#include "modeling/gui/Window.h"
