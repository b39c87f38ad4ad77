/*
 * Loads the SARS-CoV-2 data set into the molecular loader's buffers: ingredient types from a cache
 * file or from the structures an ingredient list names, then a colour file, and one instance file
 * read in three passes for proteins, lipids and RNA pieces. The ingredient list fills
 * instanceNameMap, upper-case name to type index, which every later pass reads through typeOfName.
 * The order in loadCovid matters: the name sets are filled before the protein pass so it skips
 * lipid and RNA lines, and that pass sets positionScale, which the lipid and RNA passes divide by.
 * Names that map to no type are counted per name and reported once after each pass.
 */
#include "plugins/loaders/CovidLoader.h"

// Sections:
//   - the whole data set and the ingredients
//   - protein instances, lipids and RNA pieces

#include "plugins/loaders/AtomUtils.h"
#include "plugins/loaders/DataSetFiles.h"

#include <QDebug>
#include <QFileInfo>
#include <QMap>
#include <cmath>

namespace {

// A line starting with this key sets the position scale instead of placing an instance.
const QString scaleKey = QStringLiteral("#scale:");
// Fewer fields mark a line as no protein instance; a piece line needs the name, three position
// numbers and four rotation numbers.
constexpr int minProteinFields = 6;
constexpr int pieceFields = 8;

void logSkippedLine(const QString& path, int index, const QString& problem)
{
    // index is zero-based, so the message shows the one-based line number.
    qDebug().noquote() << QString("%1 line %2: %3; the line is skipped").arg(path).arg(index + 1).arg(problem);
}

// One line per instance name that names no ingredient, however many lines carry it.
void logUnknownNames(const QString& path, const QMap<QString, int>& unknownNames)
{
    // Example: a name on 3 lines is reported as "3 lines name"; QMap gives the names in sorted
    // order.
    for (auto name = unknownNames.constBegin(); name != unknownNames.constEnd(); ++name)
        qWarning().noquote() << QString("%1: %2 the unknown instance name \"%3\": skipped")
                                    .arg(path, name.value() == 1 ? QString("1 line names")
                                                                 : QString("%1 lines name").arg(name.value()),
                                         name.key());
}

} // namespace

CovidLoader::CovidLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

CovidLoader::~CovidLoader() = default;

// ---------------------------------------------------------------------------------------------
// The whole data set and the ingredients
// ---------------------------------------------------------------------------------------------

void CovidLoader::loadCovid(QString dir)
{
    // The cache path is built on the working directory; the list and instance paths get a leading
    // slash because readers append them to it.
    const QString cachePath = DataSetFiles::workingDirectory() + "/" + dir + "/cache-files/" + "covid-cache.bin";
    const QString listPath = "/" + dir + "/Covid/covid-ingredient-pdbs.txt";
    // Types already held are left out of the matching, which starts at this count.
    const size_t firstType = proteinAtomCount.size();
    if (QFileInfo::exists(cachePath) && readCacheFile(cachePath)) {
        qDebug() << "CovidLoader:: ingredients loaded from cache file";
        // The cache holds no structure names: the list gives them back, matched to the cached types.
        readIngredientList(listPath, dir, false, firstType);
    } else {
        // Cleared here as well because readIngredientList returns before clearing when the list
        // cannot be read.
        instanceNameMap.clear();
        loadProteinIngredients(listPath, dir);
    }
    // Added to any names given through the setters, in lower case, as the passes compare the
    // lower-cased first field.
    lipidNames.unite({"crystall_cut_single", "fluid_cut_single", "crystall_cut_single2", "fluid_cut_single2"});
    rnaNames.unite({"a", "c", "g", "u", "p"});
    const QString instancePath = "/" + dir + "/Covid/SARS-CoV-2.txt";
    // Protein instances first: this pass sets positionScale, which loadLipids and loadRNA divide
    // positions by.
    loadProteinInstances(instancePath);
    // Colours come after the ingredients, since readColors trims or pads them to the protein type
    // count.
    loadIngredientColors("/" + dir + "/Covid/covid-ingredient-colors.txt");
    loadLipids(instancePath);
    loadRNA(instancePath);
    qDebug() << "CovidLoader:: Finished reading Covid model";
}

void CovidLoader::loadProteinIngredients(QString listPath, QString dir)
{
    readIngredientList(listPath, dir, true, proteinAtomCount.size());
}

// Reads the list and fills the name map with the types that the list's lines gave, from
// firstType on: loaded here when loadTypes is set, otherwise read from the cache before.
void CovidLoader::readIngredientList(const QString& listPath, const QString& dir, bool loadTypes, size_t firstType)
{
    const QString path = DataSetFiles::workingDirectory() + listPath;
    DataSetFiles::reportMissingFile(path);
    QStringList lines;
    if (!DataSetFiles::readLines(path, lines))
        return;
    // Cleared only once the file is read; the map is then rebuilt wholly from this list.
    instanceNameMap.clear();
    std::vector<DataSetFiles::IngredientLine> ingredients;
    std::vector<QString> ids;
    for (int index = 0; index < lines.size(); ++index) {
        DataSetFiles::IngredientLine ingredient;
        QString problem;
        if (!DataSetFiles::parseIngredientLine(lines[index], ingredient, problem)) {
            logSkippedLine(path, index, problem);
            continue;
        }
        // The line index serves as the ingredient id, counted over all lines including skipped
        // ones, so matchTypes can tell which lines produced a type.
        if (loadTypes)
            loadNewProteinType(ingredient.name, ingredient.pdbName, QString::number(index), dir + "/Covid/",
                               ingredient.biomt);
        ingredients.push_back(ingredient);
        ids.push_back(QString::number(index));
        // Each accepted line is echoed to the debug log.
        qDebug().noquote() << lines[index];
    }
    const std::vector<int> types = DataSetFiles::matchTypes(*this, firstType, ids);
    for (size_t entry = 0; entry < ingredients.size(); ++entry) {
        // An entry without a type is still put in the map with -1, so typeOfName turns its
        // instances away.
        if (types[entry] < 0)
            qWarning().noquote() << "CovidLoader:: ingredient " + ingredients[entry].name + " ("
                    + ingredients[entry].pdbName + ") has no type: its instances are left out";
        // Names are compared in upper case whatever case the files write them in.
        if (!instanceNameMap.contains(ingredients[entry].name.toUpper()))
            instanceNameMap.insert(ingredients[entry].pdbName.toUpper(), types[entry]);
    }
}

void CovidLoader::loadIngredientColors(QString path)
{
    DataSetFiles::readColors(DataSetFiles::workingDirectory() + path, *this);
}

void CovidLoader::setLipidNames(QSet<QString> names)
{
    lipidNames = names;
}

void CovidLoader::setRnaNames(QSet<QString> names)
{
    rnaNames = names;
}

bool CovidLoader::checkBuffers()
{
    return true;
}

float CovidLoader::getPositionScale() const
{
    return positionScale;
}

QMap<QString, int> CovidLoader::getInstanceNameMap() const
{
    return instanceNameMap;
}

// ---------------------------------------------------------------------------------------------
// Protein instances, lipids and RNA pieces
// ---------------------------------------------------------------------------------------------

// -1 for a name the map does not hold: taking another type's atoms would draw the wrong molecule.
int CovidLoader::typeOfName(const QString& name) const
{
    const auto found = instanceNameMap.constFind(name.toUpper());
    return found != instanceNameMap.constEnd() ? found.value() : -1;
}

void CovidLoader::loadProteinInstances(QString path)
{
    const QString fullPath = DataSetFiles::workingDirectory() + path;
    DataSetFiles::reportMissingFile(fullPath);
    QStringList lines;
    // An unreadable file leaves lines empty and the loop adds nothing.
    DataSetFiles::readLines(fullPath, lines);
    // factor is divided by every scale line, so lines of 2 and 5 give a factor of 0.1, while
    // positionScale keeps only the last scale.
    float factor = 1.0f;
    QMap<QString, int> unknownNames;
    for (int index = 0; index < lines.size(); ++index) {
        const QStringList fields = lines[index].split(' ');
        // A blank line splits into one empty field, so fields[0] always exists.
        if (fields.size() < minProteinFields && fields[0] == scaleKey) {
            const float scale = fields.size() > 1 ? DataSetFiles::toFloat(fields[1]) : 0.0f;
            if (scale == 0.0f) {
                logSkippedLine(fullPath, index, "a scale line needs a scale other than 0");
                continue;
            }
            positionScale = scale;
            factor /= scale;
            continue;
        }
        const QString lowerName = fields[0].toLower();
        // Short lines, lipid lines and RNA lines are left to the other passes or ignored.
        if (fields.size() < minProteinFields || lipidNames.contains(lowerName) || rnaNames.contains(lowerName))
            continue;
        if (fields.size() < pieceFields) {
            logSkippedLine(fullPath, index, QString("a protein instance needs %1 fields").arg(pieceFields));
            continue;
        }
        const int type = typeOfName(fields[0]);
        if (type < 0) {
            // Unknown names are counted here and reported together after the loop.
            ++unknownNames[fields[0]];
            continue;
        }
        // values[0] stays unused so indexes match field positions: 1 to 3 the position, 4 to 7 the
        // rotation.
        float values[pieceFields];
        for (int field = 1; field < pieceFields; ++field)
            values[field] = DataSetFiles::toFloat(fields[field]);
        // Positions are multiplied by the inverse of every scale read so far; w is 0.
        proteinInstancePositions.emplace_back(QVector3D(values[1], values[2], values[3]) * factor, 0.0f);
        // The rotation stores field 7 negated, fields 4 and 5, then field 6 negated.
        proteinInstanceRotations.emplace_back(-values[7], values[4], values[5], -values[6]);
        // The type travels as a float in x of the info vector.
        proteinInstanceInfos.emplace_back(float(type), 0.0f, 0.0f, 0.0f);
    }
    logUnknownNames(fullPath, unknownNames);
    computeBoundingBox();
}

void CovidLoader::loadLipids(QString path)
{
    loadPieces(path, PieceKind::Lipid);
}

void CovidLoader::loadRNA(QString path)
{
    loadPieces(path, PieceKind::Rna);
}

// Each lipid or RNA piece gets its own rotated copy of its ingredient's atoms, counted from the
// lipid atoms the loader already holds.
void CovidLoader::loadPieces(const QString& path, PieceKind kind)
{
    const QString fullPath = DataSetFiles::workingDirectory() + path;
    DataSetFiles::reportMissingFile(fullPath);
    QStringList lines;
    DataSetFiles::readLines(fullPath, lines);
    // Only lines whose lower-cased first field is in this kind's set are taken.
    const QSet<QString>& names = kind == PieceKind::Lipid ? lipidNames : rnaNames;
    // Piece atom starts continue after the lipid atoms already held, so RNA pieces loaded after
    // lipids follow them in the same buffer.
    int atomStart = int(lipidAtomPositions.size());
    QMap<QString, int> unknownNames;
    for (int index = 0; index < lines.size(); ++index) {
        const QStringList fields = lines[index].split(' ');
        if (!names.contains(fields[0].toLower()))
            continue;
        if (fields.size() < pieceFields) {
            logSkippedLine(fullPath, index, QString("a lipid or RNA piece needs %1 fields").arg(pieceFields));
            continue;
        }
        const int type = typeOfName(fields[0]);
        // The bound check comes before the type's atom start and count are indexed.
        if (type < 0 || size_t(type) >= proteinAtomCount.size()) {
            ++unknownNames[fields[0]];
            continue;
        }
        float values[pieceFields];
        for (int field = 1; field < pieceFields; ++field)
            values[field] = DataSetFiles::toFloat(fields[field]);
        // Copies the type's atoms out of the shared protein buffer; the copy is centred on its box
        // and rotated, the source is left alone.
        const auto first = proteinAtomPositions.begin() + proteinAtomStart[size_t(type)];
        std::vector<QVector4D> atoms(first, first + proteinAtomCount[size_t(type)]);
        QVector3D size;
        const QVector3D centre = AtomUtils::centerAtoms(atoms, size);
        AtomUtils::offsetAtoms(atoms, centre);
        // QQuaternion takes the scalar first, so field 4 is the scalar and fields 5 to 7 the
        // vector part.
        const QQuaternion rotation(values[4], values[5], values[6], values[7]);
        for (QVector4D& atom : atoms)
            atom = QVector4D(rotation.rotatedVector(atom.toVector3D()), 0.0f);
        // Piece kind 0 is a lipid, 1 a lipid whose name ends in '2', 2 an RNA piece;
        // "fluid_cut_single2" gives 1.
        float pieceKind = 2.0f;
        if (kind == PieceKind::Lipid)
            pieceKind = fields[0].endsWith('2') ? 1.0f : 0.0f;
        // Positions are divided by the current positionScale; w holds the diagonal of the piece's
        // box, so a 3 by 4 by 0 box gives 5.
        lipidInstancePositions.emplace_back(QVector3D(values[1], values[2], values[3]) / positionScale, size.length());
        // Info holds the kind, the first atom and the atom count, all as floats.
        lipidInstanceInfos.emplace_back(pieceKind, float(atomStart), float(atoms.size()), 0.0f);
        lipidInstanceHighlights.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        // Advances so the next piece points past these atoms.
        atomStart += int(atoms.size());
        appendVector(lipidAtomPositions, atoms);
    }
    logUnknownNames(fullPath, unknownNames);
}
