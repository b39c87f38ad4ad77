/*
 * Looks up a step's picture by its position among the names in sorted order.
 */
#include "instructions/InstructionStep.h"

QImage* InstructionStep::getImage(int i) const
{
    if (i < 0 || i >= images.size())
        return nullptr;
    return (images.constBegin() + i).value();
}
