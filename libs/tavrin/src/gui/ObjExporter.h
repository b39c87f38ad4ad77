#pragma once

#include "gui/AbstractExporter.h"

// The mesh exporter: it accepts an export request and writes nothing yet.
class ObjExporter : public AbstractExporter
{
public:
    explicit ObjExporter(void* context);

    void exportTo(QString path) override;

private:
    [[maybe_unused]] int version = 2;
};
