/*
 * Turns a fibre data set into microtubules. createMicrotubules splits the fibre spheres into runs
 * that share one fibre id, then builds and assembles one Microtubule per run. collectInstances
 * then joins the units of all tubes into the protein instance arrays inherited from
 * MolecularLoader. setFiberData must be called before createMicrotubules builds anything. The
 * assembler owns the tubes and frees them at the next build and on destruction.
 */
#include "plugins/loaders/MicrotubulesAssembler.h"

#include "data/FiberData.h"
#include "data/Microtubule.h"

#include <QDebug>

namespace {

// The tubes are built at ten times the scene scale.
constexpr float fiberUnitFactor = 10.0f;

} // namespace

MicrotubulesAssembler::MicrotubulesAssembler(QString dataDir, Tavrin* core)
    : MolecularLoader(core)
{
    // The tubulin type is read from dataDir/pdb/ with no assembly operators, so its structure is
    // used as it stands.
    loadNewProteinType("Tubulin", "1tub", "1tub", dataDir + "/pdb/", false);
}

MicrotubulesAssembler::~MicrotubulesAssembler()
{
    releaseMicrotubules();
}

void MicrotubulesAssembler::setFiberData(FiberData* data)
{
    fiberData = data;
}

void MicrotubulesAssembler::setScale(float value)
{
    scale = value;
}

void MicrotubulesAssembler::releaseMicrotubules()
{
    for (Microtubule* microtubule : microtubules)
        delete microtubule;
    microtubules.clear();
}

// Fibres are runs of consecutive spheres with one fibre id; the last run is built like the others.
// The stored scale stays as set, so that calls in a row build the same units.
void MicrotubulesAssembler::createMicrotubules()
{
    if (!fiberData || fiberData->spheres.isEmpty()) {
        qDebug() << "MicrotubulesAssembler:: no fibre spheres: no microtubules are built";
        return;
    }
    // Example: a scale of 0.5 builds units at 5.
    const float unitScale = scale * fiberUnitFactor;
    releaseMicrotubules();
    proteinInstancePositions.clear();
    proteinInstanceRotations.clear();
    proteinInstanceInfos.clear();
    const QList<Sphere>& spheres = fiberData->spheres;
    std::vector<QVector3D> points;
    for (int index = 0; index < spheres.size(); ++index) {
        points.push_back(spheres[index].position);
        // A run ends at the last sphere or where the next id differs. Example: ids 3, 3, 7 close
        // runs at indices 1 and 2, giving tubes of two points and one point. A later id 3 starts a
        // new tube.
        const bool lastOfRun = index + 1 == spheres.size() || spheres[index + 1].fiberId != spheres[index].fiberId;
        if (lastOfRun) {
            addMicrotubule(spheres[index].fiberId, points, unitScale);
            points.clear();
        }
    }
    // collectInstances empties the instance arrays again before it refills them from the tubes
    // just built.
    collectInstances();
}

void MicrotubulesAssembler::addMicrotubule(int fiberId, const std::vector<QVector3D>& points, float unitScale)
{
    Microtubule* microtubule = new Microtubule(fiberId, points);
    microtubule->assembleThisMicrotubule(unitScale);
    microtubules.push_back(microtubule);
}

void MicrotubulesAssembler::collectInstances()
{
    proteinInstancePositions.clear();
    proteinInstanceRotations.clear();
    proteinInstanceInfos.clear();
    cumulativeInstanceCounts.clear();
    for (const Microtubule* microtubule : microtubules) {
        appendVector(proteinInstancePositions, microtubule->positions);
        appendVector(proteinInstanceRotations, microtubule->rotations);
        appendVector(proteinInstanceInfos, microtubule->instanceInfos);
        // These are running totals: tubes of 40 and 25 units give 40 and 65, so the units of tube
        // i end just before entry i.
        cumulativeInstanceCounts.push_back(int(proteinInstancePositions.size()));
    }
    totalInstanceCount = int(proteinInstancePositions.size());
}

const std::vector<Microtubule*>& MicrotubulesAssembler::getMicrotubules() const
{
    return microtubules;
}

const std::vector<int>& MicrotubulesAssembler::getCumulativeInstanceCounts() const
{
    return cumulativeInstanceCounts;
}

int MicrotubulesAssembler::getTotalInstanceCount() const
{
    return totalInstanceCount;
}
