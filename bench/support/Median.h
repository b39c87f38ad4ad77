#pragma once

#include <algorithm>
#include <vector>

// The middle of the rounds' figures (the mean of the two middle ones for an even count), so that
// a round slowed by the shared machine does not move the result; 0 for no rounds.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}
