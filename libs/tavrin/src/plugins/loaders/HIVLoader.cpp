/*
 * Builds the HIV particle data set into a molecular loader: protein types come from an ingredient
 * list or a binary cache, followed by instance placements, per-type colours, lipids from a binary
 * membrane file and one RNA curve. loadHIV runs these steps in a fixed order. If the buffer check
 * fails, it restores the loader to the snapshot taken before the first step. listTypes maps each
 * line of the ingredient list to the type that line produced, or to -1. The instance file and the
 * particle file both turn their ingredient numbers into types through typeOfListLine, so instances
 * of ingredients without a type are dropped. Lipids are grouped from consecutive membrane records
 * by their group value and appended after any lipids already held.
 */
#include "plugins/loaders/HIVLoader.h"

// Sections:
//   - the whole data set
//   - protein ingredients, instances and colours
//   - membrane, RNA and the particle file

#include "core/InputFile.h"
#include "core/MathHelper.h"
#include "plugins/loaders/AtomUtils.h"
#include "plugins/loaders/DataSetFiles.h"
#include "plugins/loaders/LoaderSnapshot.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {

const QString cacheFileName = QStringLiteral("ingredients-cache.bin");
// An instance line holds x y z in fields 0 to 2, a rotation in fields 4 to 7, its list line in
// field 8 and three more values in fields 9 to 11.
constexpr int instanceFields = 12;
constexpr int particleFields = 8;
constexpr int membraneRecordValues = 5;
constexpr int membraneRecordBytes = membraneRecordValues * 4;
// About 54 million lipid atoms, far beyond any membrane the renderer can show.
constexpr qint64 maxMembraneBytes = qint64(1) << 30;
// Identifier texts of cached types are list lines; a larger one cannot come from a real list.
constexpr int maxListLines = 1 << 20;
// Lipids whose box centre lies this far from the particle's centre or farther are of the outer kind.
constexpr float outerLipidDistance = 727.0f;

void logSkippedLine(const QString& path, int index, const QString& problem)
{
    qDebug().noquote() << QString("%1 line %2: %3; the line is skipped").arg(path).arg(index + 1).arg(problem);
}

// Groups are stored as floats: truncated toward zero, with values beyond the int range held at
// its ends rather than left undefined.
int groupOf(float value)
{
    // Examples: NaN gives INT_MIN, 3.9 gives 3, -3.9 gives -3 and 1e10 gives INT_MAX.
    // float(INT_MAX) rounds up to 2^31, so the >= test catches every value that would overflow the
    // conversion to int.
    if (std::isnan(value))
        return INT_MIN;
    if (value >= float(INT_MAX))
        return INT_MAX;
    if (value <= float(INT_MIN))
        return INT_MIN;
    return int(value);
}

} // namespace

HIVLoader::HIVLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

HIVLoader::~HIVLoader() = default;

// ---------------------------------------------------------------------------------------------
// The whole data set
// ---------------------------------------------------------------------------------------------

QString HIVLoader::cacheDirectory(const QString& dir)
{
    // For dir "hiv" this gives "<working directory>/hiv/cache-files/".
    return DataSetFiles::workingDirectory() + "/" + dir + "/cache-files/";
}

bool HIVLoader::loadHIV(QString dir)
{
    // Taken before any step, so a failed check also undoes the appended lipids and the replaced
    // curves.
    const LoaderSnapshot before(*this);
    const QString cachePath = cacheDirectory(dir) + cacheFileName;
    bool fromCache = false;
    if (QFileInfo::exists(cachePath)) {
        qDebug().noquote() << "HIVLoader:: found cache file. Loading ingredients from " + cachePath;
        fromCache = readIngredientCache(cachePath);
    } else {
        qDebug().noquote() << "HIVLoader:: cachFile (" + cachePath + ") not found";
        qDebug() << "HIVLoader:: Loading ingredient data from scratch";
    }
    // A cache that exists but cannot be read falls back to building the types from the list.
    if (!fromCache)
        loadProteinIngredients(dir, "/hiv-ingredient-pdbs-biomt.txt");
    loadProteinInstances(dir + "/hiv-pos-rot-inf.txt");
    loadIngredientColors(dir + "/ingredient-colors.txt");
    loadMembrane(dir + "/membrane.mbr");
    loadRNA(dir + "/rna_allpoints.txt");
    if (!checkBuffers()) {
        qCritical().noquote() << "Buffers are not consistent!!! The HIV data set in " + dir + " is not loaded";
        before.restore(*this);
        return false;
    }
    if (!fromCache)
        writeToCacheFile(cacheDirectory(dir), cacheFileName);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Protein ingredients, instances and colours
// ---------------------------------------------------------------------------------------------

// The cache keeps each type's identifier text, its list line in decimal, which maps list lines
// back to types even when some structures gave none.
bool HIVLoader::readIngredientCache(const QString& path)
{
    // Types held before the cache was read are not mapped to list lines.
    const size_t firstType = loadedProteinIngredients.size();
    if (!readCacheFile(path)) {
        qWarning().noquote() << "HIVLoader:: the ingredient cache " + path
                + " cannot be used; the ingredients are loaded from their structures";
        return false;
    }
    listTypes.clear();
    for (size_t type = firstType; type < loadedProteinIngredients.size(); ++type) {
        bool isLine = false;
        // A type whose text is not a decimal in range stays out of listTypes. Example: texts "0"
        // and "2" at types 5 and 6 give listTypes {5, -1, 6}.
        const int line = loadedProteinIngredients[type].toInt(&isLine);
        if (!isLine || line < 0 || line >= maxListLines)
            continue;
        if (size_t(line) >= listTypes.size())
            listTypes.resize(size_t(line) + 1, -1);
        listTypes[size_t(line)] = int(type);
    }
    return true;
}

void HIVLoader::loadProteinIngredients(QString dir, QString listFile)
{
    const QString cachePath = cacheDirectory(dir) + cacheFileName;
    if (QFileInfo::exists(cachePath) && readIngredientCache(cachePath))
        return;
    // One entry is pushed per line, skipped lines included, so the index into listTypes always
    // equals the line index.
    listTypes.clear();
    const QString path = DataSetFiles::workingDirectory() + "/" + dir + listFile;
    DataSetFiles::reportMissingFile(path);
    QStringList lines;
    // The result is not checked: an unreadable list leaves lines empty, so no type is added.
    DataSetFiles::readLines(path, lines);
    for (int index = 0; index < lines.size(); ++index) {
        listTypes.push_back(-1);
        DataSetFiles::IngredientLine ingredient;
        QString problem;
        if (!DataSetFiles::parseIngredientLine(lines[index], ingredient, problem)) {
            logSkippedLine(path, index, problem);
            continue;
        }
        // A new type shows as growth of proteinAtomCount, and its index is the count before the
        // load.
        const size_t typesBefore = proteinAtomCount.size();
        // The line index in decimal becomes the type's identifier text, which readIngredientCache
        // later parses back.
        loadNewProteinType(ingredient.name, ingredient.pdbName, QString::number(index), dir + "/pdb/",
                           ingredient.biomt);
        if (proteinAtomCount.size() > typesBefore)
            listTypes.back() = int(typesBefore);
        else
            qWarning().noquote() << "HIVLoader:: ingredient " + ingredient.name + " (" + ingredient.pdbName
                    + ") gave no atoms: its instances are left out";
        qDebug().noquote() << lines[index];
    }
}

const std::vector<int>& HIVLoader::getListTypes() const
{
    return listTypes;
}

// Without a list read by this loader, the index is taken as the type itself.
int HIVLoader::typeOfListLine(int line) const
{
    // The list lines double as types as long as they index a loaded type.
    if (listTypes.empty())
        return line >= 0 && size_t(line) < proteinAtomCount.size() ? line : -1;
    return line >= 0 && size_t(line) < listTypes.size() ? listTypes[size_t(line)] : -1;
}

void HIVLoader::loadProteinInstances(QString path)
{
    // Instances replace the held ones rather than being appended.
    proteinInstancePositions.clear();
    proteinInstanceRotations.clear();
    proteinInstanceInfos.clear();
    const QString fullPath = DataSetFiles::workingDirectory() + "/" + path;
    DataSetFiles::reportMissingFile(fullPath);
    QStringList lines;
    DataSetFiles::readLines(fullPath, lines);
    int dropped = 0;
    for (int index = 0; index < lines.size(); ++index) {
        // The fields are split on single spaces. Two spaces in a row make an empty field, read as
        // 0, and shift every later field by one.
        const QStringList fields = lines[index].split(' ');
        if (fields.size() < instanceFields) {
            logSkippedLine(fullPath, index, QString("an instance needs %1 fields").arg(instanceFields));
            continue;
        }
        std::vector<float> values;
        for (int field = 0; field < instanceFields; ++field)
            values.push_back(DataSetFiles::toFloat(fields[field]));
        const int type = typeOfListLine(groupOf(values[8]));
        if (type < 0) {
            ++dropped;
            continue;
        }
        // Field 3 is not part of the record.
        proteinInstancePositions.push_back(
            MathHelper::unityToTavrinPositionConvert(QVector4D(values[0], values[1], values[2], 1.0f)));
        proteinInstanceRotations.push_back(
            MathHelper::unityToTavrinRotationConvert(QQuaternion(values[4], values[5], values[6], values[7])));
        // The info holds the type followed by fields 9 to 11.
        proteinInstanceInfos.emplace_back(float(type), values[9], values[10], values[11]);
    }
    if (dropped > 0)
        qWarning().noquote() << QString("HIVLoader:: %1 instances in %2 name ingredients without a type: "
                                        "they are left out")
                                    .arg(dropped)
                                    .arg(fullPath);
    computeBoundingBox();
}

void HIVLoader::loadIngredientColors(QString path)
{
    DataSetFiles::readColors(DataSetFiles::workingDirectory() + "/" + path, *this);
}

bool HIVLoader::checkBuffers()
{
    return DataSetFiles::checkBuffers(*this);
}

// ---------------------------------------------------------------------------------------------
// Membrane, RNA and the particle file
// ---------------------------------------------------------------------------------------------

void HIVLoader::loadMembrane(QString path)
{
    const QString fullPath = DataSetFiles::workingDirectory() + "/" + path;
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(fullPath, maxMembraneBytes, bytes, problem)) {
        qDebug() << "Can't load membrane file";
        qWarning().noquote() << fullPath + ": " + problem;
        return;
    }
    // Example: 45 bytes make 2 whole records, and the last 5 bytes are skipped.
    if (bytes.size() % membraneRecordBytes != 0)
        qWarning().noquote() << QString("%1: %2 bytes, not whole records of %3 bytes; the last %4 bytes are skipped")
                                    .arg(fullPath)
                                    .arg(bytes.size())
                                    .arg(membraneRecordBytes)
                                    .arg(bytes.size() % membraneRecordBytes);
    const int records = bytes.size() / membraneRecordBytes;
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    // Appended lipids count their atoms from what the loader already holds.
    int atomStart = int(lipidAtomPositions.size());
    std::vector<QVector4D> atoms;
    bool hasGroup = false;
    int currentGroup = 0;
    for (int record = 0; record < records; ++record) {
        float values[membraneRecordValues];
        for (int value = 0; value < membraneRecordValues; ++value)
            values[value] = qFromLittleEndian<float>(data + (record * membraneRecordValues + value) * 4);
        const int group = groupOf(values[4]);
        // The first record sets the group. A negative group is replaced by the next record's group
        // without closing a lipid. Groups -1, 3, 3, 4 make one lipid of the first three records
        // and one of the fourth.
        if (!hasGroup || currentGroup < 0) {
            currentGroup = group;
            hasGroup = true;
        }
        if (group != currentGroup) {
            closeLipid(atoms, atomStart);
            currentGroup = group;
        }
        // x is negated; the fourth value is kept as w.
        atoms.emplace_back(-values[0], values[1], values[2], values[3]);
    }
    if (!atoms.empty())
        closeLipid(atoms, atomStart);
    // The two names match the two kinds that closeLipid assigns, 0 and 1.
    loadedLipidIngredients = {"lipid0", "lipid1"};
    qDebug() << "HIVLoader:: Finished loading membrane file";
}

// Centres the atoms on their box centre and stores the centre with the box diagonal's length. A
// centre at distance 700 gives kind 0 and one at 727 gives kind 1. The info holds the kind, the
// index of the first atom and the atom count.
void HIVLoader::closeLipid(std::vector<QVector4D>& atoms, int& atomStart)
{
    QVector3D size;
    const QVector3D centre = AtomUtils::centerAtoms(atoms, size);
    AtomUtils::offsetAtoms(atoms, centre);
    lipidInstancePositions.emplace_back(centre, size.length());
    const float kind = centre.length() < outerLipidDistance ? 0.0f : 1.0f;
    lipidInstanceInfos.emplace_back(kind, float(atomStart), float(atoms.size()), 0.0f);
    lipidInstanceHighlights.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
    // Moving atomStart forward makes the next lipid's info point past these atoms.
    atomStart += int(atoms.size());
    appendVector(lipidAtomPositions, atoms);
    atoms.clear();
}

// The data set holds one strand: a new one replaces every curve the loader held, so the
// per-ingredient arrays stay parallel to the names.
void HIVLoader::clearCurves()
{
    loadedFiberIngredients.clear();
    curveIngredientAtomStarts.clear();
    curveIngredientAtomCounts.clear();
    curveIngredientAtomPositions.clear();
    curveIngredientColors.clear();
    curveIngredientInfos.clear();
    curveControlPoints.clear();
    curveControlPointInfos.clear();
    curveControlPointNormals.clear();
    curveInstanceControlPointIds.clear();
    curveInstanceControlPointPositions.clear();
    curveInstanceTypes.clear();
    curveInstanceHighlights.clear();
    curveInstanceCount = 0;
}

void HIVLoader::loadRNA(QString path)
{
    const QString fullPath = DataSetFiles::workingDirectory() + "/" + path;
    DataSetFiles::reportMissingFile(fullPath);
    // Clearing before the read means a missing file leaves the loader with no curve at all.
    clearCurves();
    QStringList lines;
    if (!DataSetFiles::readLines(fullPath, lines))
        return;
    std::vector<QVector4D> points;
    for (int index = 0; index < lines.size(); ++index) {
        const QStringList fields = lines[index].split(' ');
        if (fields.size() < 3) {
            logSkippedLine(fullPath, index, "a control point needs three fields");
            continue;
        }
        // x and z are negated, y is kept.
        points.emplace_back(-DataSetFiles::toFloat(fields[0]), DataSetFiles::toFloat(fields[1]),
                            -DataSetFiles::toFloat(fields[2]), 1.0f);
    }
    loadCurveIngredient("RNA");
    addCurveInstance("RNA", points);
}

void HIVLoader::loadHIVParticle(QString path)
{
    // No "/" is inserted here, unlike the other loaders, so path must begin with its own
    // separator.
    const QString fullPath = DataSetFiles::workingDirectory() + path;
    DataSetFiles::reportMissingFile(fullPath);
    QStringList lines;
    DataSetFiles::readLines(fullPath, lines);
    QVector3D lowest(FLT_MAX, FLT_MAX, FLT_MAX);
    QVector3D highest(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    std::vector<QVector4D> positions;
    std::vector<QQuaternion> rotations;
    std::vector<QVector4D> infos;
    for (int index = 0; index < lines.size(); ++index) {
        const QStringList fields = lines[index].split(' ');
        if (fields.size() < particleFields) {
            logSkippedLine(fullPath, index, QString("an instance needs %1 fields").arg(particleFields));
            continue;
        }
        bool isType = false;
        // Field 0 is a list line. A field that is not an integer, or a line without a type, is
        // skipped.
        const int type = typeOfListLine(fields[0].toInt(&isType));
        if (!isType || type < 0) {
            logSkippedLine(fullPath, index, "the ingredient \"" + fields[0] + "\" has no type");
            continue;
        }
        const QVector3D position(DataSetFiles::toFloat(fields[1]), DataSetFiles::toFloat(fields[2]),
                                 DataSetFiles::toFloat(fields[3]));
        positions.emplace_back(position, 1.0f);
        // QQuaternion takes the scalar first, so field 7 is the scalar part and fields 4 to 6 are
        // x y z.
        rotations.emplace_back(DataSetFiles::toFloat(fields[7]), DataSetFiles::toFloat(fields[4]),
                               DataSetFiles::toFloat(fields[5]), DataSetFiles::toFloat(fields[6]));
        infos.emplace_back(float(type), 0.0f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            lowest[axis] = std::min(lowest[axis], position[axis]);
            highest[axis] = std::max(highest[axis], position[axis]);
        }
    }
    // Without an instance the box would stay at +-FLT_MAX and make the renderer's box infinite.
    if (positions.empty()) {
        qWarning().noquote() << fullPath + " holds no instance: the loaded instances and bounding box stay";
        return;
    }
    qDebug() << "Bounding Box:";
    qDebug() << "bbMin = " << lowest;
    qDebug() << "bbMax = " << highest;
    bbMin = lowest;
    bbMax = highest;
    // Example: lowest (0, 0, 0) and highest (10, 20, 30) give centre (5, 10, 15) and size (10, 20,
    // 30).
    bbCenter = lowest + 0.5f * (highest - lowest);
    bbSize = highest - lowest;
    // The held instances are replaced only after at least one line was read.
    proteinInstancePositions = positions;
    proteinInstanceRotations = rotations;
    proteinInstanceInfos = infos;
}
