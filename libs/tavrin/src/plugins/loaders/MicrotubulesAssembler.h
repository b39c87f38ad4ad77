#pragma once

// Builds microtubules as protein instances of one tubulin type along the fibres of a fibre data
// set, and gathers their units into the loader's instance arrays.

#include "plugins/loaders/MolecularLoader.h"

#include <vector>

class FiberData;
class Microtubule;

class MicrotubulesAssembler : public MolecularLoader
{
public:
    MicrotubulesAssembler(QString dataDir, Tavrin* core);
    ~MicrotubulesAssembler() override;

    void setFiberData(FiberData* data);
    void setScale(float value);
    void createMicrotubules();
    void collectInstances();

    const std::vector<Microtubule*>& getMicrotubules() const;
    const std::vector<int>& getCumulativeInstanceCounts() const;
    int getTotalInstanceCount() const;

private:
    void releaseMicrotubules();
    void addMicrotubule(int fiberId, const std::vector<QVector3D>& points, float unitScale);

    FiberData* fiberData = nullptr;
    // Owned: built by the last createMicrotubules.
    std::vector<Microtubule*> microtubules;
    float scale = 0.0f;
    std::vector<int> cumulativeInstanceCounts;
    int totalInstanceCount = 0;
};
