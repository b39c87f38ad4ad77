#pragma once
// A nested layer reaching into the folder around it, which lies below it: allowed.
#include "modeling/Record.h"
