#include "core/RandomDraws.h"

#include <QtGlobal>
#include <cstdlib>

namespace {

constexpr int fifteenBitRange = 32768;

} // namespace

int RandomDraws::qrandUpTo32767()
{
    return qrandUpToRandMax() % fifteenBitRange;
}

int RandomDraws::qrandUpToRandMax()
{
    // qrand() is deprecated in Qt 5.15, but it is the source whose sequences the data, the colours
    // and the histogram draws were made with.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return qrand();
    QT_WARNING_POP
}

int RandomDraws::randUpTo32767()
{
    return randUpToRandMax() % fifteenBitRange;
}

int RandomDraws::randUpToRandMax()
{
    return std::rand();
}
