#include "gui/VolumeExporter.h"

VolumeExporter::VolumeExporter(void* context)
    : AbstractExporter(context)
{
}

void VolumeExporter::exportTo(QString)
{
}
