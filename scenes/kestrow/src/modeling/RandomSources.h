#pragma once

// The random sources of the modeling code beside the C-style draws of core/RandomDraws.h. Each
// sampling function names the one it draws from; the functions that turn draws into results take
// the draws as arguments, so they can be tested over their whole input domain.

#include <random>

// The plug-in's shared engine, default-seeded once and never reseeded: distances, rotation
// offsets and random texts repeat from run to run.
std::mt19937& modelingRandomEngine();

// One value of the C library's generator scaled to [0, 1] by RAND_MAX, whatever the platform's
// RAND_MAX is.
float randUnitDraw();
