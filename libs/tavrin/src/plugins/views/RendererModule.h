#pragma once

#include "core/MViewPlugin.h"
#include "data/MoleculeInstance.h"

#include <QVector4D>
#include <vector>

// Common base of the protein, lipid and fibre renderers, so that the molecular loader and the
// molecule renderer can drive all three alike: create GPU buffers, empty the CPU arrays, upload
// them after a load and hand over a level-of-detail table.
class RendererModule : public MViewPlugin
{
public:
    explicit RendererModule(Tavrin* core);
    ~RendererModule() override = default;

    virtual void createGPUBuffers() = 0;
    virtual void clearBuffers() = 0;
    virtual void copyDataToGPU() = 0;
    virtual void setDefaultLodParams();
    virtual void setLodSettings(std::vector<QVector4D> rows);
    virtual void setDebugColorsOnOff(bool on);

protected:
    // Sets one component (0 to 3) of the entries the instances name to 1. An instance id outside
    // the entries is skipped with a warning: ignoredText, the id and the number of entries.
    static void markInstanceEntries(std::vector<QVector4D>& entries, const std::vector<MoleculeInstance>& instances,
                                    int component, const char* ignoredText);
};
