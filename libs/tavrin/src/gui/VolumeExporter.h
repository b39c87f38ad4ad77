#pragma once

#include "gui/AbstractExporter.h"

// The volume exporter, with its export grid size: it accepts an export request and writes
// nothing yet.
class VolumeExporter : public AbstractExporter
{
public:
    explicit VolumeExporter(void* context);

    void exportTo(QString path) override;

private:
    [[maybe_unused]] int sizeX = 10;
    [[maybe_unused]] int sizeY = 10;
    [[maybe_unused]] int sizeZ = 10;
};
