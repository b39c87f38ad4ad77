#include "modeling/RandomSources.h"

#include <QtGlobal>
#include <cstdlib>

std::mt19937& modelingRandomEngine()
{
    static std::mt19937 engine;
    return engine;
}

int qrandDraw()
{
    // Deprecated in Qt 5.15, but histogram draws and weighted choices have always come from it.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

int randDraw()
{
    return std::rand();
}

float randUnitDraw()
{
    return float(double(std::rand()) / double(RAND_MAX));
}
