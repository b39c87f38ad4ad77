/*
 * Turns a list of structure files into protein types and places one instance of each type. load
 * runs two steps. The ingredient step reads each path into a new type and records in pathTypes
 * which type each path gave. The instance step then puts one instance per typed path at the origin
 * and builds the bounding box from each type's atom average. A snapshot taken before both steps is
 * restored when the buffer check fails, so a failed load leaves the loader as it was.
 * setIngredientType and setOffset change single instances afterwards and refuse indices outside
 * the instance list.
 */
#include "plugins/loaders/PDBLoader2.h"

#include "core/MathHelper.h"
#include "core/PathChecks.h"
#include "plugins/loaders/DataSetFiles.h"
#include "plugins/loaders/LoaderSnapshot.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cfloat>

PDBLoader2::PDBLoader2(Tavrin* core)
    : MolecularLoader(core)
{
}

PDBLoader2::~PDBLoader2() = default;

bool PDBLoader2::load(QString dir, QString path)
{
    // Wraps the single path in a list, so both overloads share the snapshot and the buffer check.
    return load(dir, std::vector<QString>{path});
}

bool PDBLoader2::load(QString dir, std::vector<QString> paths)
{
    // Taken before either step touches the buffers: both steps below clear or append to them, and
    // restore puts them back on failure.
    const LoaderSnapshot before(*this);
    loadProteinIngredients(dir, paths);
    loadProteinInstances(paths);
    if (!checkBuffers()) {
        qCritical() << "Buffers are not consistent!!! The structures are not loaded";
        before.restore(*this);
        return false;
    }
    if (!proteinInstancePositions.empty())
        qDebug() << "TODO!!! copy data to GPU somewhere!";
    return true;
}

QString PDBLoader2::baseName(const QString& path)
{
    // remove drops every occurrence, not only a suffix: "a.pdb.pdb" gives "a" and "x.pdbq" gives
    // "xq".
    return QFileInfo(path).fileName().remove(QLatin1String(".pdb"));
}

void PDBLoader2::loadProteinIngredients(QString dir, std::vector<QString> paths)
{
    qDebug().noquote() << "Current working directory: " + DataSetFiles::workingDirectory();
    // One -1 per path to start. A path whose file does not open, or that adds no type, keeps -1
    // and later gets no instance.
    pathTypes.assign(paths.size(), -1);
    for (size_t index = 0; index < paths.size(); ++index) {
        QFile file(paths[index]);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString name = baseName(paths[index]);
        qDebug().noquote() << "Reading: " + name;
        // A type counts as added when proteinAtomCount grows. Its index is the old size: with 3
        // types before, the new one is type 3.
        const size_t typesBefore = proteinAtomCount.size();
        // Empty names and names that leave the folder are skipped; the path then keeps -1 even
        // though its file opened.
        if (!name.isEmpty() && !PathChecks::leavesFolder(name))
            loadNewProteinType(name, name, name, dir + "/pdbs-all/", false);
        if (proteinAtomCount.size() > typesBefore)
            pathTypes[index] = int(typesBefore);
    }
}

// One instance per path that gave a type; paths of the last ingredient step map to their types.
void PDBLoader2::loadProteinInstances(std::vector<QString> paths)
{
    proteinInstancePositions.clear();
    proteinInstanceRotations.clear();
    proteinInstanceInfos.clear();
    QVector3D lowest(FLT_MAX, FLT_MAX, FLT_MAX);
    QVector3D highest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // When the last ingredient step saw a different list, path i falls back to type i if that type
    // exists, and otherwise gets no instance.
    const bool mapped = pathTypes.size() == paths.size();
    for (size_t index = 0; index < paths.size(); ++index) {
        const int type = mapped ? pathTypes[index] : (index < proteinAtomCount.size() ? int(index) : -1);
        if (type < 0) {
            qDebug().noquote() << "No protein type for " + paths[index] + ": it gets no instance";
            continue;
        }
        // Only the w of the average reaches the instance, whose x, y and z stay 0. The average's
        // x, y and z feed the bounding box alone.
        const QVector4D average = MathHelper::computeAverage(proteinAtomPositions, proteinAtomStart[size_t(type)],
                                                             proteinAtomCount[size_t(type)]);
        proteinInstancePositions.emplace_back(0.0f, 0.0f, 0.0f, average.w());
        proteinInstanceRotations.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
        // The type is kept as a float in x of the info; setIngredientType rewrites it.
        proteinInstanceInfos.emplace_back(float(type), 0.0f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], average[axis]);
            highest[axis] = std::max(highest[axis], average[axis]);
        }
    }
    // With no instance the extremes stay at FLT_MAX and -FLT_MAX, so the size and the centre come
    // out not finite.
    bbMin = lowest;
    bbMax = highest;
    bbCenter = lowest + 0.5f * (highest - lowest);
    bbSize = highest - lowest;
}

void PDBLoader2::loadIngredientColors(QString path)
{
    DataSetFiles::readColors(DataSetFiles::workingDirectory() + path, *this);
}

bool PDBLoader2::hasInstance(int instance, const char* operation) const
{
    // Valid indices run from 0 to the instance count minus 1; any other index is only logged.
    if (instance >= 0 && size_t(instance) < proteinInstancePositions.size())
        return true;
    qWarning().noquote() << QString("PDBLoader2::%1: there is no instance %2 of %3")
                                .arg(operation)
                                .arg(instance)
                                .arg(proteinInstancePositions.size());
    return false;
}

void PDBLoader2::setIngredientType(int instance, int type)
{
    if (hasInstance(instance, "setIngredientType"))
        proteinInstanceInfos[size_t(instance)].setX(float(type));
}

void PDBLoader2::setOffset(int instance, float offset)
{
    if (hasInstance(instance, "setOffset"))
        proteinInstancePositions[size_t(instance)].setX(proteinInstancePositions[size_t(instance)].x() + offset);
}

bool PDBLoader2::checkBuffers()
{
    return DataSetFiles::checkBuffers(*this);
}
