#pragma once

// The three random sources of the modeling code. Each sampling function names the one it draws
// from; the functions that turn draws into results take the draws as arguments, so they can be
// tested over their whole input domain.

#include <random>

// The plug-in's shared engine, default-seeded once and never reseeded: distances, rotation
// offsets and random texts repeat from run to run.
std::mt19937& modelingRandomEngine();

// One value of Qt's per-thread generator (qrand), 0 ... RAND_MAX.
int qrandDraw();

// One value of the C library's generator (rand), 0 ... RAND_MAX.
int randDraw();

// One value of the C library's generator scaled to [0, 1] by RAND_MAX, whatever the platform's
// RAND_MAX is.
float randUnitDraw();
