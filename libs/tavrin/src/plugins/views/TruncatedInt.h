#pragma once

#include <climits>

// Types, ids and counts travel in float components of the renderers' records and are compared
// as integers, truncated. Values outside the int range (and NaN) would make the conversion
// undefined: they come out as INT_MIN or INT_MAX, which name no type, id or index.
inline int truncatedInt(float value)
{
    if (!(value > float(INT_MIN)))
        return INT_MIN;
    if (!(value < float(INT_MAX)))
        return INT_MAX;
    return int(value);
}
