#pragma once
// An entry header reaching into the folders, which is allowed.
#include "plugins/High.h"
