/*
 * Gathers molecular data for the renderers in flat parallel arrays: protein types (atom spheres
 * with a start and a count per type, level-of-detail proxies, radii and infos), protein instances,
 * lipids, and curve ingredients with their resampled control points. Types come from structure
 * files through loadNewProteinType, or from a cache file whose starts are shifted on append.
 * Curves come from loadCurveIngredient, then addCurveInstance. findBufferInconsistency checks
 * every range and parallel length before uploadData appends protein instances and types to the
 * protein renderer, replaces what the lipid and curve renderers held, and copies each renderer
 * that has data to the GPU.
 */
#include "plugins/loaders/MolecularLoader.h"

// Sections:
//   - constants and atom helpers
//   - construction and protein types
//   - bounding box, consistency, structure names and the type hierarchy
//   - ingredient cache
//   - curve ingredients and curve instances
//   - hand-over to the renderers

#include "plugins/loaders/AtomUtils.h"
#include "core/MathHelper.h"
#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "core/PathChecks.h"
#include "plugins/loaders/IngredientCache.h"
#include "plugins/loaders/KMeansClustering.h"
#include "plugins/loaders/parsers/AtomFileReader.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "scene/Type.h"

#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMatrix4x4>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <set>

namespace {

// ---------------------------------------------------------------------------------------------
// Constants and atom helpers
// ---------------------------------------------------------------------------------------------

const QString assemblyDirectory = QStringLiteral("data/velquor/pdb/");
// Holds the structure files of the units that curve ingredients repeat along their paths.
const QString curveUnitDirectory = QStringLiteral("data/velquor/pdbs-all/");
const QString pdbEnding = QStringLiteral(".pdb");
// Holds one fraction per level-of-detail level, passed to the proxy computation for ordinary
// structures.
const std::vector<float> proxyFractions = {0.15f, 0.1f, 0.05f};
// Carbon-only models and binary atom files are already coarse: every level keeps all atoms.
const std::vector<float> wholeSetFractions = {1.0f, 1.0f, 1.0f};
constexpr float carbonOnlyRadius = 3.0f;
// Caps the assembly records one type may replicate by, and is tested before the atom product is
// formed.
constexpr qint64 maxAssemblyOperators = 1000;
// One storage block of 128 MiB holds about 8.4 million atom spheres: a type beyond that could
// never be drawn, and its atom records alone would take gigabytes.
constexpr qint64 maxTypeAtoms = 7539328;
// Sets the largest ingredient cache file that is read: 1 << 30 bytes, which is 1 GiB.
constexpr qint64 maxCacheBytes = 1LL << 30;
// Limits how many bytes of the first line are read when looking for a HEADER record.
constexpr int maxHeaderLineBytes = 1024;

// Owns the atoms of one structure while a type is built from them.
class OwnedAtoms
{
public:
    explicit OwnedAtoms(std::vector<Atom*> atoms)
        : atoms(std::move(atoms))
    {
    }
    ~OwnedAtoms() { release(); }
    // Copying is disabled so two owners can never delete the same atoms.
    OwnedAtoms(const OwnedAtoms&) = delete;
    OwnedAtoms& operator=(const OwnedAtoms&) = delete;

    // Frees the atoms held so far before taking the new set, so swapping in the replicated
    // assembly leaks none; the moved-in vector is owned from then on.
    void replace(std::vector<Atom*> others)
    {
        release();
        atoms = std::move(others);
    }

    std::vector<Atom*> atoms;

private:
    void release()
    {
        for (Atom* atom : atoms)
            delete atom;
        atoms.clear();
    }
};

QString withoutPdbEnding(const QString& pdbName)
{
    // Example: "1tub.pdb" gives "1tub", and "1tub" comes back unchanged.
    return pdbName.endsWith(pdbEnding) ? pdbName.chopped(pdbEnding.size()) : pdbName;
}

int countChains(const std::vector<Atom*>& atoms)
{
    // Counts distinct chain indices: atoms in chains 0, 0 and 2 give 2.
    std::set<int> chains;
    for (const Atom* atom : atoms)
        chains.insert(atom->chainIndex);
    return int(chains.size());
}

// A structure without assembly records is its own assembly.
std::vector<QMatrix4x4> assemblyOperators(const QString& baseName)
{
    // The records are always read from assemblyDirectory, whatever folder the structure itself
    // came from.
    const QString path = assemblyDirectory + baseName + pdbEnding;
    std::vector<QMatrix4x4> operators = AtomUtils::readBiomtData(path);
    if (operators.empty()) {
        qWarning().noquote() << "No assembly operators in " + path + ": the structure is used as it is";
        // A default QMatrix4x4 is the identity, so this single operator copies the structure
        // unchanged.
        operators.emplace_back();
    }
    return operators;
}

bool assemblyFits(size_t atomCount, size_t operatorCount, const QString& idStr)
{
    if (qint64(operatorCount) > maxAssemblyOperators) {
        qWarning().noquote() << QString("Type %1: %2 assembly operators, more than %3: the type is not loaded")
                                    .arg(idStr)
                                    .arg(operatorCount)
                                    .arg(maxAssemblyOperators);
        return false;
    }
    // The product is formed in 64 bits so it cannot wrap. Example: 10,000 atoms with 1000
    // operators pass the operator cap, but they give 10 million atoms, above maxTypeAtoms, so the
    // type is refused.
    const qint64 replicated = qint64(atomCount) * qint64(operatorCount);
    if (replicated > maxTypeAtoms) {
        qWarning().noquote() << QString("Type %1: its assembly would hold %2 atoms, more than %3: "
                                        "the type is not loaded")
                                    .arg(idStr)
                                    .arg(replicated)
                                    .arg(maxTypeAtoms);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and protein types
// ---------------------------------------------------------------------------------------------

MolecularLoader::MolecularLoader(Tavrin* core)
    : MLoaderPlugin(core)
    , kMeansClustering(new KMeansClustering(core))
{
}

MolecularLoader::~MolecularLoader()
{
    delete kMeansClustering;
}

void MolecularLoader::loadNewProteinType(QString name, QString pdbName, QString idStr, QString dir, bool biomt)
{
    // A name given with its ending finds the structure and the assembly records alike.
    const QString baseName = withoutPdbEnding(pdbName);
    // The atoms are freed when this function returns, early returns included; only copies of their
    // positions and infos are kept.
    OwnedAtoms atoms(loadAtoms(name, baseName, dir));
    // An unreadable or empty structure adds no type, so no per-type array gets an entry and they
    // stay parallel.
    if (atoms.atoms.empty())
        return;
    std::vector<QMatrix4x4> operators;
    if (biomt) {
        operators = assemblyOperators(baseName);
        // A refused assembly also leaves every array untouched.
        if (!assemblyFits(atoms.atoms.size(), operators.size(), idStr))
            return;
    }

    const bool carbonOnly = allAtomsCarbon(atoms.atoms);
    if (carbonOnly)
        setAtomRadii(atoms.atoms, carbonOnlyRadius);
    const int chainCount = countChains(atoms.atoms);
    const std::vector<float>& fractions =
        carbonOnly || allAtomsUntyped(atoms.atoms) ? wholeSetFractions : proxyFractions;

    std::vector<std::vector<QVector4D>> levels;
    if (biomt) {
        // The proxies are computed from the single structure together with the operators, before
        // the atoms are replaced by the replicated assembly. That assembly is then centred, and
        // the proxies get the same offset so they stay on the atoms.
        levels = AtomUtils::computeLodProxiesBiomt(atomsToSpheres(atoms.atoms), fractions, operators,
                                                   kMeansClustering);
        atoms.replace(AtomUtils::buildBiomt(atoms.atoms, operators));
        const QVector3D centre = AtomUtils::centerAtoms(atoms.atoms);
        AtomUtils::offsetAtoms(atoms.atoms, centre);
        for (std::vector<QVector4D>& level : levels)
            AtomUtils::offsetAtoms(level, centre);
    } else {
        // Without operators the atoms are centred first, so proxies computed from them are centred
        // already.
        const QVector3D centre = AtomUtils::centerAtoms(atoms.atoms);
        AtomUtils::offsetAtoms(atoms.atoms, centre);
        levels = AtomUtils::computeLodProxies(atomsToSpheres(atoms.atoms), fractions, kMeansClustering);
    }

    // Each per-type array gets exactly one entry here, which keeps them parallel for
    // findProteinInconsistency.
    loadedProteinIngredients.push_back(idStr);
    // The second component carries the chain count.
    proteinTypeInfos.emplace_back(-1.0f, float(chainCount), -1.0f, 0.0f);
    proteinAtomCount.push_back(int(atoms.atoms.size()));
    // The type's atoms start where the shared atom array ends. Example: with 500 atoms stored, a
    // new type of 120 atoms gets start 500 and count 120.
    proteinAtomStart.push_back(int(proteinAtomPositions.size()));
    for (const Atom* atom : atoms.atoms) {
        proteinAtomPositions.emplace_back(atom->position, atom->radius);
        // The first component is 0; the other three hold the element, residue and chain index.
        proteinAtomInfo.emplace_back(0.0f, float(atom->elementIndex), float(atom->residueIndex),
                                     float(atom->chainIndex));
    }
    proteinTypeRadii.push_back(AtomUtils::computeProteinRadius(atoms.atoms));
    // A type without proxy levels adds no proxy entries, and numLodLevels keeps its earlier value.
    if (levels.empty())
        return;
    // Each type loaded with levels sets this again from its own level count.
    numLodLevels = int(levels.size());
    for (const std::vector<QVector4D>& level : levels) {
        lodProxyCount.push_back(int(level.size()));
        // Proxy ranges are stored level by level, type after type: with three levels a type adds
        // three counts and three starts.
        lodProxyStart.push_back(int(lodProxyPositions.size()));
        appendVector(lodProxyPositions, level);
    }
}

// ---------------------------------------------------------------------------------------------
// Bounding box, consistency, structure names and the type hierarchy
// ---------------------------------------------------------------------------------------------

void MolecularLoader::computeBoundingBox()
{
    // With no instances the box collapses to zero at the origin instead of keeping the FLT_MAX
    // sentinels.
    if (proteinInstancePositions.empty()) {
        bbMin = bbMax = bbCenter = bbSize = QVector3D();
        return;
    }
    QVector3D lowest(FLT_MAX, FLT_MAX, FLT_MAX);
    QVector3D highest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // Only x, y and z of each instance position count. The fourth component is ignored, so the box
    // holds the instance points and not the extents of their types.
    for (const QVector4D& position : proteinInstancePositions) {
        for (int axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], position[axis]);
            highest[axis] = std::max(highest[axis], position[axis]);
        }
    }
    bbMin = lowest;
    bbMax = highest;
    // Example: min (0, -2, 4) and max (10, 2, 8) give centre (5, 0, 6) and size (10, 4, 4).
    bbCenter = bbMin + 0.5f * (bbMax - bbMin);
    bbSize = bbMax - bbMin;
}

void MolecularLoader::clearData() {}

bool MolecularLoader::checkBufferConsistency()
{
    return findBufferInconsistency().isEmpty();
}

// Everything the renderers index with: a range outside its array would make the graphics card
// read out of bounds, and arrays of unequal length would shift entries onto the wrong owner.
QString MolecularLoader::findBufferInconsistency() const
{
    // Each section is checked only when the one before it is clean, so the message names the first
    // failing section: proteins, then lipids, then curves.
    QString problem = findProteinInconsistency();
    if (problem.isEmpty())
        problem = findLipidInconsistency();
    if (problem.isEmpty())
        problem = findCurveInconsistency();
    return problem;
}

QString MolecularLoader::findProteinInconsistency() const
{
    const size_t types = proteinAtomCount.size();
    // IngredientCache compares the type ranges with the atom array sizes and the lengths of the
    // per-type arrays; an empty result means they agree.
    QString problem = IngredientCache::findTypeInconsistency(
        proteinAtomCount, proteinAtomStart, proteinAtomPositions.size(), proteinAtomInfo.size(),
        proteinTypeRadii.size(), proteinTypeInfos.size(), loadedProteinIngredients.size());
    if (problem.isEmpty())
        problem = IngredientCache::findProxyInconsistency(types, numLodLevels, lodProxyCount, lodProxyStart,
                                                          lodProxyPositions.size());
    if (!problem.isEmpty())
        return "protein types: " + problem;
    const size_t instances = proteinInstancePositions.size();
    if (proteinInstanceRotations.size() != instances || proteinInstanceInfos.size() != instances)
        return QString("protein instances: %1 positions, %2 rotations and %3 infos")
            .arg(instances)
            .arg(proteinInstanceRotations.size())
            .arg(proteinInstanceInfos.size());
    for (size_t index = 0; index < instances; ++index) {
        // The instance's type index is carried as a float in x.
        const float type = proteinInstanceInfos[index].x();
        // The negated range test also fails a NaN type. Example: with 4 types, 3.0 passes while
        // 4.0 and -1.0 fail.
        if (!(type >= 0.0f && type < float(types)))
            return QString("protein instance %1 has type %2 of %3 types").arg(index).arg(double(type)).arg(types);
    }
    return QString();
}

QString MolecularLoader::findLipidInconsistency() const
{
    const size_t lipids = lipidInstancePositions.size();
    if (lipidInstanceInfos.size() != lipids || lipidInstanceHighlights.size() != lipids)
        return QString("lipid instances: %1 positions, %2 infos and %3 highlights")
            .arg(lipids)
            .arg(lipidInstanceInfos.size())
            .arg(lipidInstanceHighlights.size());
    // The sum is taken in double so start plus count cannot round. y is the first atom and z the
    // count: with 100 atoms, 90 and 10 pass, but 90 and 11 fail.
    const double atoms = double(lipidAtomPositions.size());
    for (size_t index = 0; index < lipids; ++index) {
        const QVector4D& info = lipidInstanceInfos[index];
        if (!(info.y() >= 0.0f && info.z() >= 0.0f && double(info.y()) + double(info.z()) <= atoms))
            return QString("lipid instance %1 has atoms %2 to %3 of %4")
                .arg(index)
                .arg(double(info.y()))
                .arg(double(info.y()) + double(info.z()))
                .arg(atoms);
    }
    return QString();
}

QString MolecularLoader::findCurveInconsistency() const
{
    const size_t curveTypes = loadedFiberIngredients.size();
    // Names, colours, infos and starts must match one for one; the counts are tested against the
    // starts by the range check that follows.
    if (curveIngredientColors.size() != curveTypes || curveIngredientInfos.size() != curveTypes
        || curveIngredientAtomStarts.size() != curveTypes)
        return QString("curve ingredients: %1 names, %2 colours, %3 infos and %4 unit ranges")
            .arg(curveTypes)
            .arg(curveIngredientColors.size())
            .arg(curveIngredientInfos.size())
            .arg(curveIngredientAtomStarts.size());
    const QString problem = IngredientCache::findRangeInconsistency(
        curveIngredientAtomStarts, curveIngredientAtomCounts, curveIngredientAtomPositions.size(), "unit spheres");
    if (!problem.isEmpty())
        return "curve ingredients: " + problem;
    // Each control point needs one info and one normal, as addCurveInstance pushes one of each per
    // point.
    if (curveControlPointInfos.size() != curveControlPoints.size()
        || curveControlPointNormals.size() != curveControlPoints.size())
        return QString("curve control points: %1 points, %2 infos and %3 normals")
            .arg(curveControlPoints.size())
            .arg(curveControlPointInfos.size())
            .arg(curveControlPointNormals.size());
    return QString();
}

QString MolecularLoader::getPdbFileNameFromIdStr(QString idStr)
{
    // Returns the id string unchanged.
    return idStr;
}

QString MolecularLoader::loadProteinNameFromPdb(QString pdb, QString dir)
{
    // A name that would step outside dir is refused, and the name itself is returned, just as for
    // an unreadable file.
    if (PathChecks::leavesFolder(pdb)) {
        qWarning().noquote() << "Refusing structure name \"" + pdb + "\": it must not leave the folder " + dir;
        return pdb;
    }
    QFile file(dir + pdb + pdbEnding);
    // A missing or unreadable file is not an error: the name itself is the fallback.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return pdb;
    // Only the leading HEADER record counts; reading stops at the first other line.
    const QString line = QString::fromLatin1(file.readLine(maxHeaderLineBytes)).remove('\n').remove('\r');
    if (!line.startsWith(QLatin1String("HEADER ")))
        return pdb;
    // Columns 11 to 50 of a PDB HEADER record hold the classification.
    QString classification = line.mid(10, 40).trimmed();
    // A bracketed part replaces the whole: "TRANSFERASE (KINASE)" gives "KINASE".
    if (classification.contains('(') && classification.contains(')')) {
        const QString afterOpening = classification.mid(classification.indexOf('(') + 1);
        classification = afterOpening.left(afterOpening.indexOf(')'));
    }
    return classification;
}

// Recurses through the children, so the JSON nests as deep as the hierarchy; a null child becomes
// an empty object.
void MolecularLoader::write(Type* type, QJsonObject& json)
{
    if (!type)
        return;
    json["name"] = type->name;
    json["id"] = type->id;
    json["idStr"] = type->idStr;
    QJsonArray children;
    for (Type* child : type->children) {
        QJsonObject childJson;
        write(child, childJson);
        children.append(childJson);
    }
    json["children"] = children;
}

void MolecularLoader::writeSimpleHierarchyJSONFile(QString path)
{
    if (!hierarchyRoot) {
        qWarning().noquote() << "No type hierarchy to write: " + path + " is left as it is";
        return;
    }
    QJsonObject json;
    write(hierarchyRoot, json);
    FileSaver::save(path, QStringLiteral("the type hierarchy"), QJsonDocument(json).toJson(QJsonDocument::Indented));
}

// ---------------------------------------------------------------------------------------------
// Ingredient cache
// ---------------------------------------------------------------------------------------------

IngredientCache MolecularLoader::cacheSections() const
{
    // Only the type sections are copied. Instances, lipids, curve geometry and type colours are
    // not part of the cache.
    IngredientCache cache;
    cache.proteinAtomCount = proteinAtomCount;
    cache.proteinAtomStart = proteinAtomStart;
    cache.proteinAtomPositions = proteinAtomPositions;
    cache.proteinAtomInfo = proteinAtomInfo;
    cache.proteinTypeRadii = proteinTypeRadii;
    cache.lodProxyCount = lodProxyCount;
    cache.lodProxyStart = lodProxyStart;
    cache.lodProxyPositions = lodProxyPositions;
    cache.proteinTypeInfos = proteinTypeInfos;
    cache.loadedProteinIngredients = loadedProteinIngredients;
    cache.loadedFiberIngredients = loadedFiberIngredients;
    cache.loadedLipidIngredients = loadedLipidIngredients;
    cache.numLodLevels = numLodLevels;
    return cache;
}

// The stored starts index the stored arrays: they move by what the loader already holds.
void MolecularLoader::appendCacheSections(const IngredientCache& cache)
{
    // Both offsets are read before anything is appended. Example: with 500 atoms held, stored
    // starts 0 and 120 become 500 and 620.
    const int atomOffset = int(proteinAtomPositions.size());
    const int proxyOffset = int(lodProxyPositions.size());
    for (int start : cache.proteinAtomStart)
        proteinAtomStart.push_back(start + atomOffset);
    for (int start : cache.lodProxyStart)
        lodProxyStart.push_back(start + proxyOffset);
    appendVector(proteinAtomCount, cache.proteinAtomCount);
    appendVector(proteinAtomPositions, cache.proteinAtomPositions);
    appendVector(proteinAtomInfo, cache.proteinAtomInfo);
    appendVector(proteinTypeRadii, cache.proteinTypeRadii);
    appendVector(lodProxyCount, cache.lodProxyCount);
    appendVector(lodProxyPositions, cache.lodProxyPositions);
    appendVector(proteinTypeInfos, cache.proteinTypeInfos);
    appendVector(loadedProteinIngredients, cache.loadedProteinIngredients);
    appendVector(loadedFiberIngredients, cache.loadedFiberIngredients);
    appendVector(loadedLipidIngredients, cache.loadedLipidIngredients);
    // The cache's level count replaces the loader's, as each loadNewProteinType call does.
    numLodLevels = cache.numLodLevels;
}

bool MolecularLoader::writeToCacheFile(QString dir, QString fileName)
{
    // An empty dir makes the file name the whole path; otherwise dir is joined to the name as it
    // is, so it needs its trailing separator.
    if (!dir.isEmpty() && !QDir().mkpath(dir)) {
        qWarning().noquote() << fileName + ": cannot create the directory " + dir;
        return false;
    }
    const QString path = dir + fileName;
    // The writer returns false when the stream has gone bad, so a partly written cache counts as a
    // failed save.
    const bool saved = FileSaver::save(path, QStringLiteral("the ingredient cache"), [this](QIODevice& file) {
        QDataStream stream(&file);
        cacheSections().write(stream);
        return stream.status() == QDataStream::Ok;
    });
    // A cache that does not give back what was written would silently corrupt every later start.
    if (!saved)
        return false;
    // Reads the file back and compares it with a fresh copy of the current sections.
    if (!testCacheFile(path)) {
        qWarning().noquote() << "Ingredient cache " + path + " does not reproduce the loaded types and is removed";
        QFile::remove(path);
        return false;
    }
    return true;
}

bool MolecularLoader::readCacheFile(QString path)
{
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(path, maxCacheBytes, bytes, problem)) {
        qWarning().noquote() << "Cannot read ingredient cache: " + problem + ": " + path;
        return false;
    }
    IngredientCache cache;
    const bool readable = cache.read(bytes, problem);
    // The raw bytes are released before the append, so only the parsed copy and the loader's
    // arrays are held from here on.
    bytes = QByteArray();
    if (!readable) {
        qWarning().noquote() << "Ingredient cache " + path + " is refused: " + problem;
        return false;
    }
    // Starts are stored as int, so the combined atom and proxy totals must fit in int, or the
    // shifted starts could not be represented.
    const qint64 atoms = qint64(proteinAtomPositions.size()) + qint64(cache.proteinAtomPositions.size());
    const qint64 proxies = qint64(lodProxyPositions.size()) + qint64(cache.lodProxyPositions.size());
    if (atoms > INT_MAX || proxies > INT_MAX) {
        qWarning().noquote() << "Ingredient cache " + path + " is refused: the loader cannot index that many atoms";
        return false;
    }
    appendCacheSections(cache);
    return true;
}

bool MolecularLoader::testCacheFile(QString path)
{
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(path, maxCacheBytes, bytes, problem))
        return false;
    IngredientCache stored;
    if (!stored.read(bytes, problem)) {
        qWarning().noquote() << "Ingredient cache " + path + " cannot be read back: " + problem;
        return false;
    }
    // The comparison uses the loader's current sections, so nothing may change them between
    // writing and this test.
    return stored.sameAs(cacheSections());
}

// ---------------------------------------------------------------------------------------------
// Curve ingredients and curve instances
// ---------------------------------------------------------------------------------------------

namespace {

// Settings of a curve ingredient, chosen by the first word its name contains.
struct CurveKind
{
    QString word;
    QVector4D info;
    QVector4D colour;
    QString unitName;
    QString unitStructure;
    float unitSphereRadius;
};

// Kinds are tried in this order by substring, so a name containing both "DNA" and "RNA" takes the
// DNA settings. The third info component is the control-point spacing that addCurveInstance
// resamples with.
const CurveKind curveKinds[] = {
    {"DNA", {12.0f, 34.3f, 34.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 1.0f}, "DNA", "dna_single_base", 0.0f},
    {"lypoglycane", {10.0f, 0.0f, 20.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, "", "", 8.0f},
    {"RNA", {12.0f, 34.3f, 34.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, "RNA", "RNA_G_Base", 0.0f},
    {"peptide", {10.0f, 0.0f, 20.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 1.0f}, "", "", 3.0f},
};
// Any name that matches no word uses these settings with no unit spheres.
const CurveKind otherCurveKind{"", {12.0f, 34.3f, 34.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, "", "", 0.0f};

const CurveKind& curveKindOf(const QString& name)
{
    for (const CurveKind& kind : curveKinds)
        if (name.contains(kind.word))
            return kind;
    return otherCurveKind;
}

// The unit keeps the coordinates of its structure file: it is neither centred nor moved.
std::vector<QVector4D> unitSpheresOf(const CurveKind& kind)
{
    // Structure units are read from curveUnitDirectory, and their atoms are freed once they are
    // turned into spheres.
    if (!kind.unitStructure.isEmpty()) {
        OwnedAtoms atoms(loadAtoms(kind.unitName, kind.unitStructure, curveUnitDirectory));
        return atomsToSpheres(atoms.atoms);
    }
    if (kind.unitSphereRadius > 0.0f)
        return {QVector4D(0.0f, 0.0f, 0.0f, kind.unitSphereRadius)};
    return {};
}

} // namespace

// Every ingredient gets a unit range, an empty one too, so that the per-ingredient arrays stay
// parallel to the names the renderer indexes them by.
void MolecularLoader::loadCurveIngredient(QString name)
{
    const CurveKind& kind = curveKindOf(name);
    const std::vector<QVector4D> unit = unitSpheresOf(kind);
    loadedFiberIngredients.push_back(name);
    // Example: the first ingredient gets start 0; a unit of n spheres moves the next start to n,
    // and a kind without a unit adds count 0 at the same start.
    curveIngredientAtomStarts.push_back(int(curveIngredientAtomPositions.size()));
    curveIngredientAtomCounts.push_back(int(unit.size()));
    appendVector(curveIngredientAtomPositions, unit);
    curveIngredientColors.push_back(kind.colour);
    curveIngredientInfos.push_back(kind.info);
}

void MolecularLoader::addCurveInstance(QString name, std::vector<QVector4D> controlPoints)
{
    // The lookup is by exact name, and the first match wins if a name was loaded twice.
    const auto found = std::find(loadedFiberIngredients.begin(), loadedFiberIngredients.end(), name);
    const size_t type = size_t(found - loadedFiberIngredients.begin());
    if (found == loadedFiberIngredients.end() || type >= curveIngredientInfos.size()) {
        qWarning().noquote() << "No curve ingredient \"" + name + "\" is loaded: the curve instance is not added";
        return;
    }
    // The spacing is the third info component, for example 20 for a peptide curve.
    const float spacing = curveIngredientInfos[type].z();
    // Zero, negative, infinite and NaN spacings are all refused; the negated test catches NaN.
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        qWarning().noquote() << QString("Curve ingredient \"%1\" has the control-point spacing %2: "
                                        "the curve instance is not added")
                                    .arg(name)
                                    .arg(double(spacing));
        return;
    }
    const std::vector<QVector4D> points = MathHelper::resampleControlPoints(controlPoints, spacing);
    const std::vector<QVector4D> normals = MathHelper::getSmoothNormals(points);
    // A path too short can resample to no points, and the points and normals must match one for
    // one to keep the shared arrays parallel.
    if (points.empty() || normals.size() != points.size()) {
        qWarning().noquote() << QString("A curve of \"%1\" with %2 control points gives too short a path: "
                                        "it is not added")
                                    .arg(name)
                                    .arg(controlPoints.size());
        return;
    }
    // Ids count up from curveInstanceCount and index the per-instance control-point id and
    // position lists.
    const int id = curveInstanceCount++;
    std::vector<int>& ids = curveInstanceControlPointIds[id];
    std::vector<QVector3D>& positions = curveInstanceControlPointPositions[id];
    for (const QVector4D& point : points) {
        // Each point's id is its index in the shared control-point arrays: a first curve of 5
        // points gets 0 to 4, and the next starts at 5.
        ids.push_back(int(curveControlPointInfos.size()));
        positions.push_back(point.toVector3D());
        // Each info holds the instance id and the ingredient index.
        curveControlPointInfos.emplace_back(float(id), float(type), 0.0f, 0.0f);
    }
    curveInstanceTypes.push_back(int(type));
    curveInstanceHighlights.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
    appendVector(curveControlPointNormals, normals);
    appendVector(curveControlPoints, points);
}

// ---------------------------------------------------------------------------------------------
// Hand-over to the renderers
// ---------------------------------------------------------------------------------------------

void MolecularLoader::uploadData(MoleculeRendererTarget& renderer, bool clearFirst)
{
    // Nothing is handed over while any range or length is off; the renderers and the model count
    // stay as they were.
    const QString problem = findBufferInconsistency();
    if (!problem.isEmpty()) {
        qDebug() << "Buffers are not consistent!";
        qWarning().noquote() << "Molecular data are not uploaded: " + problem;
        return;
    }
    if (!renderer.proteinRenderer || !renderer.lipidRenderer || !renderer.fiberRenderer) {
        qWarning() << "Molecular data are not uploaded: the molecule renderer lacks one of its three renderers";
        return;
    }
    if (clearFirst) {
        renderer.proteinRenderer->clearBuffers();
        renderer.lipidRenderer->clearBuffers();
        renderer.fiberRenderer->clearBuffers();
        // Model stamps index the model instances registered for the uploads since the last clearing.
        renderer.loadedModelCount = 0;
    }
    // Instances go first because their type offset is the protein renderer's type count before
    // uploadProteinTypes appends this upload's types.
    uploadProteinInstances(renderer.proteinRenderer, float(renderer.loadedModelCount));
    uploadLipids(renderer.lipidRenderer);
    uploadCurves(renderer.fiberRenderer);
    uploadProteinTypes(renderer.proteinRenderer);
    renderer.bbMin = bbMin;
    renderer.bbMax = bbMax;
    renderer.bbCenter = bbCenter;
    renderer.bbSize = bbSize;
    renderer.numLodLevels = numLodLevels;
    renderer.proteinRenderer->setNumLodLevels(numLodLevels);
    renderer.lipidRenderer->setNumLodLevels(numLodLevels);
    renderer.fiberRenderer->setNumLodLevels(numLodLevels);
    // The count rises after the upload, so the next upload stamps its instances with the next
    // model index.
    ++renderer.loadedModelCount;
    copyEachRendererToGPU(renderer);
}

// The molecule renderer's own form: its renderers and upload count go in, and the count, the
// bounding box and the level count come back into it.
void MolecularLoader::uploadData(MoleculeRenderer* renderer, bool clearFirst)
{
    if (!renderer) {
        qWarning() << "Molecular data are not uploaded: no molecule renderer";
        return;
    }
    MoleculeRendererTarget target;
    target.proteinRenderer = renderer->getProteinRenderer();
    target.lipidRenderer = renderer->getLipidRenderer();
    target.fiberRenderer = renderer->getFiberRenderer();
    target.loadedModelCount = renderer->loadedModelCount;
    target.bbMin = renderer->bbMin;
    target.bbMax = renderer->bbMax;
    target.bbCenter = renderer->bbCenter;
    target.bbSize = renderer->bbSize;
    // Only a successful upload overwrites this -1, which is how the check below tells whether to
    // copy the results back.
    target.numLodLevels = -1;
    uploadData(target, clearFirst);
    if (target.numLodLevels < 0)
        return;
    renderer->loadedModelCount = target.loadedModelCount;
    renderer->bbMin = target.bbMin;
    renderer->bbMax = target.bbMax;
    renderer->bbCenter = target.bbCenter;
    renderer->bbSize = target.bbSize;
    renderer->setNumLodLevels(target.numLodLevels);
}

void MolecularLoader::uploadProteinInstances(ProteinRenderer* renderer, float modelIndex)
{
    // Example: a renderer that already holds 3 types maps this loader's type 1 to 4, and y is
    // overwritten with the model index.
    const float typeOffset = float(renderer->proteinAtomCount.size());
    appendVector(renderer->proteinInstancePositions, proteinInstancePositions);
    appendVector(renderer->proteinInstanceRotations, proteinInstanceRotations);
    for (QVector4D info : proteinInstanceInfos) {
        info.setX(info.x() + typeOffset);
        info.setY(modelIndex);
        renderer->proteinInstanceInfos.push_back(info);
        // Each instance gets a zero colour entry, which keeps the colour array parallel to the
        // infos.
        renderer->proteinInstanceColors.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

// Names go with their types: they are appended like them, so each type keeps its own name.
void MolecularLoader::uploadProteinTypes(ProteinRenderer* renderer)
{
    appendVector(renderer->proteinTypesColors, proteinTypeColors);
    appendVector(renderer->proteinIngredientInfos, proteinTypeInfos);
    // Starts are shifted by the renderer's atom count, read before the atoms are appended, as in
    // appendCacheSections; proxy starts are shifted the same way below.
    const int atomOffset = int(renderer->proteinAtomPositions.size());
    for (int start : proteinAtomStart)
        renderer->proteinAtomStart.push_back(start + atomOffset);
    appendVector(renderer->proteinAtomCount, proteinAtomCount);
    appendVector(renderer->proteinAtomPositions, proteinAtomPositions);
    appendVector(renderer->proteinAtomInfos, proteinAtomInfo);
    appendVector(renderer->proteinBoundingSpheresRadii, proteinTypeRadii);
    appendVector(renderer->proteinClusterCount, lodProxyCount);
    const int proxyOffset = int(renderer->proteinClusterPositions.size());
    for (int start : lodProxyStart)
        renderer->proteinClusterStart.push_back(start + proxyOffset);
    appendVector(renderer->proteinClusterPositions, lodProxyPositions);
    appendVector(renderer->loadedProteinIngredients, loadedProteinIngredients);
}

// Lipids, curves and their names replace what the renderers held.
void MolecularLoader::uploadLipids(LipidRenderer* renderer)
{
    renderer->lipidInstancePositions = lipidInstancePositions;
    renderer->lipidInstanceInfos = lipidInstanceInfos;
    renderer->lipidInstanceHighlights = lipidInstanceHighlights;
    renderer->lipidAtomPositions = lipidAtomPositions;
    renderer->loadedLipidIngredients = loadedLipidIngredients;
}

void MolecularLoader::uploadCurves(FiberRenderer* renderer)
{
    renderer->curveIngredientAtomStart = curveIngredientAtomStarts;
    renderer->curveIngredientAtomCount = curveIngredientAtomCounts;
    renderer->curveIngredientAtoms = curveIngredientAtomPositions;
    renderer->curveIngredientColors = curveIngredientColors;
    renderer->curveIngredientInfos = curveIngredientInfos;
    renderer->curveControlPoints = curveControlPoints;
    renderer->curveControlPointInfos = curveControlPointInfos;
    renderer->curveControlPointNormals = curveControlPointNormals;
    renderer->fiberInstanceControlPoints = curveInstanceControlPointIds;
    renderer->fiberInstanceControlPointPositions = curveInstanceControlPointPositions;
    renderer->fiberInstanceTypes = curveInstanceTypes;
    renderer->fiberInstanceInfos = curveInstanceHighlights;
    renderer->loadedFiberIngredients = loadedFiberIngredients;
}

// Each renderer uploads what it holds, whatever the others hold: lipids and curves are drawn
// in a scene without proteins too.
void MolecularLoader::copyEachRendererToGPU(MoleculeRendererTarget& renderer)
{
    // An empty protein renderer only logs a message and skips its copy.
    if (renderer.proteinRenderer->dataEmpty())
        qDebug() << "No molecule instances have been loaded!";
    else
        renderer.proteinRenderer->copyDataToGPU();
    if (!renderer.lipidRenderer->dataEmpty())
        renderer.lipidRenderer->copyDataToGPU();
    if (!renderer.fiberRenderer->dataEmpty())
        renderer.fiberRenderer->copyDataToGPU();
}
