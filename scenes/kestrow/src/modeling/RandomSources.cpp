/*
 * Holds the modeling code's shared engine, built on first use, and scales C-library draws to [0,
 * 1].
 */
#include "modeling/RandomSources.h"

#include "core/RandomDraws.h"

#include <cstdlib>

std::mt19937& modelingRandomEngine()
{
    static std::mt19937 engine;
    return engine;
}

float randUnitDraw()
{
    return float(double(RandomDraws::randUpToRandMax()) / double(RAND_MAX));
}
