// The top folder reaching every folder below it: allowed.
#include "library/Shelf.h"
#include "modeling/gui/Window.h"
#include "rules/Engine.h"
