#pragma once

// Base of every molecular data loader: protein types with their atoms and level-of-detail
// proxies, protein instances, lipids and curve ingredients, kept in flat parallel arrays in the
// layout the renderers take over.
//   - construction and protein types
//   - bounding box, consistency, structure names and the type hierarchy
//   - ingredient cache
//   - curve ingredients and curve instances
//   - hand-over to the renderers
//   - fields

#include "core/MLoaderPlugin.h"

#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <map>
#include <vector>

class FiberRenderer;
class IngredientCache;
class KMeansClustering;
class LipidRenderer;
class MoleculeRenderer;
class ProteinRenderer;
class QJsonObject;
struct Type;

// What an upload writes into the molecule renderer: its three renderers' arrays, and its own
// count of uploads, bounding box and level count. The molecule renderer hands these over and
// takes back the four values after the upload.
struct MoleculeRendererTarget
{
    ProteinRenderer* proteinRenderer = nullptr;
    LipidRenderer* lipidRenderer = nullptr;
    FiberRenderer* fiberRenderer = nullptr;
    int loadedModelCount = 0;
    QVector3D bbMin;
    QVector3D bbMax;
    QVector3D bbCenter;
    QVector3D bbSize;
    int numLodLevels = 0;
};

class MolecularLoader : public MLoaderPlugin
{
public:
    explicit MolecularLoader(Tavrin* core);
    ~MolecularLoader() override;
    MolecularLoader(const MolecularLoader&) = delete;
    MolecularLoader& operator=(const MolecularLoader&) = delete;

    // Construction and protein types
    void loadNewProteinType(QString name, QString pdbName, QString idStr, QString dir, bool biomt);

    // Bounding box, consistency, structure names and the type hierarchy
    void computeBoundingBox();
    void clearData();
    virtual QString getPdbFileNameFromIdStr(QString idStr);
    QString loadProteinNameFromPdb(QString pdb, QString dir);
    void write(Type* type, QJsonObject& json);
    void writeSimpleHierarchyJSONFile(QString path);

    // Ingredient cache
    // Whether the file on disk now holds the loaded types (written and read back).
    bool writeToCacheFile(QString dir, QString fileName);
    bool readCacheFile(QString path);
    bool testCacheFile(QString path);

    // Curve ingredients and curve instances
    void loadCurveIngredient(QString name);
    void addCurveInstance(QString name, std::vector<QVector4D> controlPoints);

    // Hand-over to the renderers
    void uploadData(MoleculeRendererTarget& renderer, bool clearFirst);
    void uploadData(MoleculeRenderer* renderer, bool clearFirst);
    template <typename T>
    static void appendVector(std::vector<T>& destination, const std::vector<T>& source)
    {
        destination.insert(destination.end(), source.begin(), source.end());
    }

    // Fields. Per protein instance, index-aligned:
    std::vector<QVector4D> proteinInstancePositions;
    std::vector<QQuaternion> proteinInstanceRotations;
    std::vector<QVector4D> proteinInstanceInfos;
    // Names of the protein types, curve ingredients and lipid types
    std::vector<QString> loadedProteinIngredients;
    std::vector<QString> loadedFiberIngredients;
    std::vector<QString> loadedLipidIngredients;
    // Per lipid instance, index-aligned, and the lipid atoms
    std::vector<QVector4D> lipidInstancePositions;
    std::vector<QVector4D> lipidInstanceInfos;
    std::vector<QVector4D> lipidInstanceHighlights;
    std::vector<QVector4D> lipidAtomPositions;
    // Per curve ingredient: unit sphere range, colour, (steps, twist, spacing, 0)
    std::vector<int> curveIngredientAtomStarts;
    std::vector<int> curveIngredientAtomCounts;
    std::vector<QVector4D> curveIngredientAtomPositions;
    std::vector<QVector4D> curveIngredientColors;
    std::vector<QVector4D> curveIngredientInfos;
    // Per control point of all curve instances, instance after instance
    std::vector<QVector4D> curveControlPoints;
    std::vector<QVector4D> curveControlPointInfos;
    std::vector<QVector4D> curveControlPointNormals;
    // Per curve instance
    std::map<int, std::vector<int>> curveInstanceControlPointIds;
    std::map<int, std::vector<QVector3D>> curveInstanceControlPointPositions;
    std::vector<int> curveInstanceTypes;
    std::vector<QVector4D> curveInstanceHighlights;
    int curveInstanceCount = 0;
    // Per protein type, index-aligned, and the atoms of all types one after another
    std::vector<QVector4D> proteinTypeColors;
    std::vector<QVector4D> proteinTypeInfos;
    std::vector<int> proteinAtomStart;
    std::vector<int> proteinAtomCount;
    std::vector<QVector4D> proteinAtomPositions;
    std::vector<QVector4D> proteinAtomInfo;
    std::vector<float> proteinTypeRadii;
    // Per type and level, at type * numLodLevels + level
    std::vector<int> lodProxyCount;
    std::vector<int> lodProxyStart;
    std::vector<QVector4D> lodProxyPositions;
    int numLodLevels = 0;
    // Box of the protein instance positions; zero while there is no instance
    QVector3D bbMin;
    QVector3D bbMax;
    QVector3D bbCenter;
    QVector3D bbSize;
    KMeansClustering* kMeansClustering = nullptr;
    Type* hierarchyRoot = nullptr;

protected:
    bool checkBufferConsistency();

private:
    QString findBufferInconsistency() const;
    QString findProteinInconsistency() const;
    QString findLipidInconsistency() const;
    QString findCurveInconsistency() const;
    IngredientCache cacheSections() const;
    void appendCacheSections(const IngredientCache& cache);
    void uploadProteinInstances(ProteinRenderer* renderer, float modelIndex);
    void uploadProteinTypes(ProteinRenderer* renderer);
    void uploadLipids(LipidRenderer* renderer);
    void uploadCurves(FiberRenderer* renderer);
    void copyEachRendererToGPU(MoleculeRendererTarget& renderer);
};
