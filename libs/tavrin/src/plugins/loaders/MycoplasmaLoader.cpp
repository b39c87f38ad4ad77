/*
 * Reads a whole-cell recipe from JSON into the loader's flat arrays and into a tree of Type nodes
 * that follows the recipe's nesting. read walks the compartments recursively. Each protein
 * ingredient appends its structure name to structureList and adds instances that carry that list
 * place in info.x, while curve ingredients gather their control points in curves. loadMycoplasma
 * then loads one protein type per list entry, from the cache or from structure files, and remaps
 * list places to the types actually added. Last it builds the curves, numbers the remaining tree
 * nodes and computes the bounding box.
 */
#include "plugins/loaders/MycoplasmaLoader.h"

// Sections:
//   - loading the recipe
//   - reading nodes, numbering the tree, structure names

#include "core/InputFile.h"
#include "core/PathChecks.h"
#include "plugins/loaders/DataSetFiles.h"
#include "scene/Type.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <stack>

namespace {

const QString structureDirectory = QStringLiteral("data/velquor/pdbs-all/");
const QString cacheFileName = QStringLiteral("myco-ingredients-cache.bin");
// The whole recipe is read into memory; a real one is some tens of megabytes.
constexpr qint64 maxRecipeBytes = 1LL << 30;

// Copies the first count entries of a JSON array; extra entries are ignored and a non-numeric
// entry becomes 0. A non-array or shorter value returns false before anything is written: [1, 2]
// with count 3 fails.
bool readNumbers(const QJsonValue& value, int count, float* numbers)
{
    const QJsonArray array = value.toArray();
    if (array.size() < count)
        return false;
    for (int index = 0; index < count; ++index)
        numbers[index] = float(array[index].toDouble());
    return true;
}

} // namespace

MycoplasmaLoader::MycoplasmaLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

MycoplasmaLoader::~MycoplasmaLoader() = default;

// ---------------------------------------------------------------------------------------------
// Loading the recipe
// ---------------------------------------------------------------------------------------------

void MycoplasmaLoader::loadMycoplasma(QString path)
{
    qDebug() << "MycoplasmaLoader:: Reading Mycoplasma recipe file";
    const QString fullPath = DataSetFiles::workingDirectory() + path;
    DataSetFiles::reportMissingFile(fullPath);
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(fullPath, maxRecipeBytes, bytes, problem)) {
        if (QFileInfo::exists(fullPath))
            qWarning().noquote() << QString("MycoplasmaLoader:: %1: %2; it is not read").arg(fullPath, problem);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The parsed document holds its own data, so the raw bytes are released before the tree and
    // types are built.
    bytes = QByteArray();
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << QString("MycoplasmaLoader:: %1 is not JSON (%2 at byte %3): read as an empty recipe")
                                    .arg(fullPath, error.errorString())
                                    .arg(error.offset);
    // Sizes before this recipe is read; retyping touches only instances and types added after
    // them, so earlier loads stay as they are.
    const size_t firstInstance = proteinInstancePositions.size();
    const size_t firstType = proteinAtomCount.size();
    Type* root = new Type;
    root->name = "Mycoplasma";
    hierarchyRoot = root;
    // On a parse error or a missing key this is an empty object, so the tree holds only the root.
    QJsonObject compartments = document.object().value("compartments").toObject();
    read(compartments, root);

    const QString cacheDirectory = DataSetFiles::workingDirectory() + "/data/cache-files/";
    // The cache is used only if it exists and reads back; otherwise every structure is loaded from
    // its file and the cache is written again.
    if (QFileInfo::exists(cacheDirectory + cacheFileName) && readCacheFile(cacheDirectory + cacheFileName)) {
        qDebug() << "MycoplasmaLoader:: ingredients loaded from cache file";
    } else {
        loadProteinTypes();
        writeToCacheFile(cacheDirectory, cacheFileName);
    }
    // Must follow type loading and precede assignTypeIds, which then numbers the nodes whose
    // structure got no type.
    retypeInstances(firstInstance, firstType);
    // Every curve ingredient is loaded before any curve instance is added; both loops go in
    // std::map order, by ingredient name and then curve key.
    for (const auto& curve : curves)
        loadCurveIngredient(curve.first);
    for (const auto& curve : curves)
        for (const auto& points : curve.second)
            addCurveInstance(curve.first, points.second);
    assignTypeIds(root);
    computeBoundingBox();
    qDebug() << "MycoplasmaLoader:: Finished reading Mycoplasma recipe file";
}

void MycoplasmaLoader::loadProteinTypes()
{
    for (const QString& structure : structureList) {
        const QString ingredient = structureToIngredient.value(structure);
        qDebug().noquote() << "Loading " + structure;
        // The ingredient name serves as both type name and id string.
        loadNewProteinType(ingredient, structure, ingredient, structureDirectory, false);
    }
}

// Instances and tree nodes carry their structure's place in the list; a structure without atoms
// adds no type, so places are mapped to the types really added. Instances of missing types are
// dropped and their nodes are numbered with the groups.
void MycoplasmaLoader::retypeInstances(size_t firstInstance, size_t firstType)
{
    std::vector<QString> expectedIds;
    for (const QString& structure : structureList)
        expectedIds.push_back(structureToIngredient.value(structure));
    const std::vector<int> types = DataSetFiles::matchTypes(*this, firstType, expectedIds);
    // With list A, B, C where B has no atoms, types is negative at place 1. B's node then gets a
    // negative id, an instance with info.x 1 is dropped and one with 2 gets C's type.
    for (size_t place = 0; place < structureNodes.size(); ++place)
        structureNodes[place]->id = types[place];
    // Compacts in place: kept never passes instance, so each move reads an entry not yet
    // overwritten; info.x becomes the type id and the rest is cleared.
    size_t kept = firstInstance;
    for (size_t instance = firstInstance; instance < proteinInstanceInfos.size(); ++instance) {
        const size_t place = size_t(proteinInstanceInfos[instance].x());
        const int type = place < types.size() ? types[place] : -1;
        if (type < 0)
            continue;
        proteinInstancePositions[kept] = proteinInstancePositions[instance];
        proteinInstanceRotations[kept] = proteinInstanceRotations[instance];
        proteinInstanceInfos[kept] = QVector4D(float(type), 0.0f, 0.0f, 0.0f);
        ++kept;
    }
    const size_t dropped = proteinInstanceInfos.size() - kept;
    if (dropped > 0)
        qWarning().noquote() << QString("MycoplasmaLoader:: %1 instances belong to structures without a type: "
                                        "they are left out")
                                    .arg(dropped);
    proteinInstancePositions.resize(kept);
    proteinInstanceRotations.resize(kept);
    proteinInstanceInfos.resize(kept);
}

// ---------------------------------------------------------------------------------------------
// Reading nodes, numbering the tree, structure names
// ---------------------------------------------------------------------------------------------

void MycoplasmaLoader::read(QJsonObject& json, Type* type)
{
    // An ingredients object adds no tree level; its entries hang under the current node.
    if (json.contains("ingredients")) {
        QJsonObject ingredients = json.value("ingredients").toObject();
        read(ingredients, type);
        return;
    }
    // Any other object makes one child node per key, in QJsonObject's sorted key order.
    if (json.contains("source") && json.contains("results")) {
        readIngredient(json, type);
        return;
    }
    for (const QString& key : json.keys()) {
        Type* child = new Type;
        child->name = key;
        child->parent = type;
        QJsonObject value = json.value(key).toObject();
        read(value, child);
        type->children.push_back(child);
    }
}

void MycoplasmaLoader::readIngredient(QJsonObject& json, Type* type)
{
    const QString pdbName = json.value("source").toObject().value("pdb").toString();
    qDebug().noquote() << pdbName;
    // -1 marks a node without a structure; curve ingredients and rejected ingredients keep it and
    // are numbered as groups.
    type->id = -1;
    const QJsonArray results = json.value("results").toArray();
    if (results.isEmpty()) {
        readCurves(json, type);
        return;
    }
    if (pdbName.isEmpty() || PathChecks::leavesFolder(pdbName)) {
        qWarning().noquote() << "MycoplasmaLoader:: ingredient " + type->name + " has the structure name \""
                + pdbName + "\", which is empty or would leave the data folder: it is left out";
        return;
    }
    // The node's id is its list place until retypeInstances replaces it; its instances carry the
    // same place.
    const int listIndex = int(structureList.size());
    type->id = listIndex;
    structureList.push_back(pdbName);
    structureNodes.push_back(type);
    structureToIngredient.insert(pdbName, type->name);
    readProteinResults(results, listIndex, pdbName);
}

void MycoplasmaLoader::readProteinResults(const QJsonArray& results, int listIndex, const QString& pdbName)
{
    for (const QJsonValue& result : results) {
        const QJsonArray placement = result.toArray();
        float position[3];
        float rotation[4];
        // Each result is [position, rotation]; QJsonArray::at past the end yields an undefined
        // value, so a short result fails here.
        if (!readNumbers(placement.at(0), 3, position) || !readNumbers(placement.at(1), 4, rotation)) {
            qDebug().noquote() << "MycoplasmaLoader:: an instance of " + pdbName
                    + " lacks position or rotation numbers; it is skipped";
            continue;
        }
        proteinInstancePositions.emplace_back(position[0], position[1], position[2], 1.0f);
        // QQuaternion's four-float constructor takes the scalar first, so the first rotation
        // number is the scalar part.
        proteinInstanceRotations.emplace_back(rotation[0], rotation[1], rotation[2], rotation[3]);
        proteinInstanceInfos.emplace_back(float(listIndex), 0.0f, 0.0f, 0.0f);
    }
}

void MycoplasmaLoader::readCurves(QJsonObject& json, Type* type)
{
    for (const QString& key : json.keys()) {
        if (!key.contains(QLatin1String("curve")))
            continue;
        std::vector<QVector4D> points;
        for (const QJsonValue& value : json.value(key).toArray()) {
            float point[3];
            if (!readNumbers(value, 3, point)) {
                qDebug().noquote() << "MycoplasmaLoader:: a point of " + type->name + " " + key
                        + " lacks numbers; it is skipped";
                continue;
            }
            points.emplace_back(point[0], point[1], point[2], 1.0f);
        }
        // A second curve list under the same ingredient name and key replaces the first.
        curves[type->name][key] = points;
    }
}

void MycoplasmaLoader::assignTypeIds(Type* root)
{
    if (!root)
        return;
    // Group ids follow the structure places: with 5 structures the first unnumbered node gets 5.
    // The stack pops the last child first, so siblings are numbered last to first, each subtree
    // before the next.
    const int firstFreeId = int(structureList.size());
    int counter = 0;
    std::stack<Type*> pending;
    pending.push(root);
    while (!pending.empty()) {
        Type* node = pending.top();
        pending.pop();
        if (node->id == -1)
            node->id = firstFreeId + counter++;
        for (Type* child : node->children)
            pending.push(child);
    }
}

QString MycoplasmaLoader::getPdbFileNameFromIdStr(QString idStr)
{
    // Reverse lookup in structure-name order; an unknown id is returned unchanged.
    for (auto entry = structureToIngredient.constBegin(); entry != structureToIngredient.constEnd(); ++entry)
        if (entry.value() == idStr)
            return entry.key();
    return idStr;
}

bool MycoplasmaLoader::checkBuffers()
{
    return DataSetFiles::checkBuffers(*this);
}

const std::vector<QString>& MycoplasmaLoader::getStructureList() const
{
    return structureList;
}

const std::map<QString, std::map<QString, std::vector<QVector4D>>>& MycoplasmaLoader::getCurves() const
{
    return curves;
}
