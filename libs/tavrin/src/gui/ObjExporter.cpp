/*
 * Hands the context to AbstractExporter; exportTo ignores its path.
 */
#include "gui/ObjExporter.h"

ObjExporter::ObjExporter(void* context)
    : AbstractExporter(context)
{
}

void ObjExporter::exportTo(QString)
{
}
