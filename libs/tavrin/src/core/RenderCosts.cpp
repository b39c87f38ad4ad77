#include "core/RenderCosts.h"

RenderCosts::RenderCosts(QOpenGLFunctions_4_3_Core* functions)
    : timer(functions)
{
}

void RenderCosts::setRenderMemoryBudget(qint64 bytes)
{
    budget = bytes;
}

qint64 RenderCosts::renderMemoryBudget() const
{
    return budget;
}

PassTimer& RenderCosts::passTimer()
{
    return timer;
}
