/*
 * Keeps the context given at construction; setData replaces the whole id set.
 */
#include "gui/AbstractExporter.h"

AbstractExporter::AbstractExporter(void* context)
    : context(context)
{
}

void AbstractExporter::setData(QSet<int> ids)
{
    data = ids;
}
