#pragma once

// The two C-style generators that sampling and colouring draw from, each at the two ranges its
// callers were made with. Seeds and sequences are the generators' own: qsrand() seeds the qrand
// draws of the calling thread, srand() the rand draws. A draw up to 32767 is the full-range draw
// of the same generator cut to 15 bits, the same on every platform whatever its RAND_MAX.
class RandomDraws
{
public:
    // Qt's per-thread generator (qrand).
    static int qrandUpTo32767();
    static int qrandUpToRandMax();

    // The C library's generator (rand).
    static int randUpTo32767();
    static int randUpToRandMax();
};
