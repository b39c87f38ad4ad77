/*
 * Saves a molecular loader's data and can put it back. The constructor copies each listed field of
 * the loader into a Fields struct that the snapshot owns, and restore copies the same fields back
 * into a loader, replacing what it holds. Both directions go through one template, so the field
 * list is written once. A loader field that is missing from Fields and copyFields is neither saved
 * nor restored.
 */
#include "plugins/loaders/LoaderSnapshot.h"

// The loader's fields with their own types; the helper below copies them one way or the other.
struct LoaderSnapshot::Fields
{
    std::vector<QVector4D> proteinInstancePositions;
    std::vector<QQuaternion> proteinInstanceRotations;
    std::vector<QVector4D> proteinInstanceInfos;
    std::vector<QString> loadedProteinIngredients;
    std::vector<QString> loadedFiberIngredients;
    std::vector<QString> loadedLipidIngredients;
    std::vector<QVector4D> lipidInstancePositions;
    std::vector<QVector4D> lipidInstanceInfos;
    std::vector<QVector4D> lipidInstanceHighlights;
    std::vector<QVector4D> lipidAtomPositions;
    std::vector<int> curveIngredientAtomStarts;
    std::vector<int> curveIngredientAtomCounts;
    std::vector<QVector4D> curveIngredientAtomPositions;
    std::vector<QVector4D> curveIngredientColors;
    std::vector<QVector4D> curveIngredientInfos;
    std::vector<QVector4D> curveControlPoints;
    std::vector<QVector4D> curveControlPointInfos;
    std::vector<QVector4D> curveControlPointNormals;
    std::map<int, std::vector<int>> curveInstanceControlPointIds;
    std::map<int, std::vector<QVector3D>> curveInstanceControlPointPositions;
    std::vector<int> curveInstanceTypes;
    std::vector<QVector4D> curveInstanceHighlights;
    int curveInstanceCount = 0;
    std::vector<QVector4D> proteinTypeColors;
    std::vector<QVector4D> proteinTypeInfos;
    std::vector<int> proteinAtomStart;
    std::vector<int> proteinAtomCount;
    std::vector<QVector4D> proteinAtomPositions;
    std::vector<QVector4D> proteinAtomInfo;
    std::vector<float> proteinTypeRadii;
    std::vector<int> lodProxyCount;
    std::vector<int> lodProxyStart;
    std::vector<QVector4D> lodProxyPositions;
    int numLodLevels = 0;
    QVector3D bbMin;
    QVector3D bbMax;
    QVector3D bbCenter;
    QVector3D bbSize;
    // Only the pointer is kept, so the snapshot and the loader point at the same Type. Restoring
    // gives back this pointer, not the state of the Type it points at.
    Type* hierarchyRoot = nullptr;
};

namespace {

// The same body serves both directions because the loader and Fields use the same member names. A
// name that is missing on either side stops this from compiling.
template <typename From, typename To>
void copyFields(const From& from, To& to)
{
    to.proteinInstancePositions = from.proteinInstancePositions;
    to.proteinInstanceRotations = from.proteinInstanceRotations;
    to.proteinInstanceInfos = from.proteinInstanceInfos;
    to.loadedProteinIngredients = from.loadedProteinIngredients;
    to.loadedFiberIngredients = from.loadedFiberIngredients;
    to.loadedLipidIngredients = from.loadedLipidIngredients;
    to.lipidInstancePositions = from.lipidInstancePositions;
    to.lipidInstanceInfos = from.lipidInstanceInfos;
    to.lipidInstanceHighlights = from.lipidInstanceHighlights;
    to.lipidAtomPositions = from.lipidAtomPositions;
    to.curveIngredientAtomStarts = from.curveIngredientAtomStarts;
    to.curveIngredientAtomCounts = from.curveIngredientAtomCounts;
    to.curveIngredientAtomPositions = from.curveIngredientAtomPositions;
    to.curveIngredientColors = from.curveIngredientColors;
    to.curveIngredientInfos = from.curveIngredientInfos;
    to.curveControlPoints = from.curveControlPoints;
    to.curveControlPointInfos = from.curveControlPointInfos;
    to.curveControlPointNormals = from.curveControlPointNormals;
    to.curveInstanceControlPointIds = from.curveInstanceControlPointIds;
    to.curveInstanceControlPointPositions = from.curveInstanceControlPointPositions;
    to.curveInstanceTypes = from.curveInstanceTypes;
    to.curveInstanceHighlights = from.curveInstanceHighlights;
    to.curveInstanceCount = from.curveInstanceCount;
    to.proteinTypeColors = from.proteinTypeColors;
    to.proteinTypeInfos = from.proteinTypeInfos;
    to.proteinAtomStart = from.proteinAtomStart;
    to.proteinAtomCount = from.proteinAtomCount;
    to.proteinAtomPositions = from.proteinAtomPositions;
    to.proteinAtomInfo = from.proteinAtomInfo;
    to.proteinTypeRadii = from.proteinTypeRadii;
    to.lodProxyCount = from.lodProxyCount;
    to.lodProxyStart = from.lodProxyStart;
    to.lodProxyPositions = from.lodProxyPositions;
    to.numLodLevels = from.numLodLevels;
    to.bbMin = from.bbMin;
    to.bbMax = from.bbMax;
    to.bbCenter = from.bbCenter;
    to.bbSize = from.bbSize;
    to.hierarchyRoot = from.hierarchyRoot;
}

} // namespace

// Fields is allocated in the initializer so that copyFields always has a target.
LoaderSnapshot::LoaderSnapshot(const MolecularLoader& loader)
    : fields(std::make_unique<Fields>())
{
    copyFields(loader, *fields);
}

LoaderSnapshot::~LoaderSnapshot() = default;

// The method is const and leaves the snapshot unchanged, so it can be called more than once. Each
// call returns the loader to its state when the snapshot was taken.
void LoaderSnapshot::restore(MolecularLoader& loader) const
{
    copyFields(*fields, loader);
}
