#include "library/ModelingLoader.h"

// Sections:
//   - loading from the cache or from the structures
//   - cache check against the library
//   - buffer check

#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "core/PathChecks.h"
#include "modeling/ModelingIngredient.h"
#include "plugins/loaders/IngredientCache.h"
#include "scene/Ingredient.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

const QString cacheFileName = QStringLiteral("ingredients-cache.bin");
const QString namesFileName = QStringLiteral("ingredients-cache.names");
const QString stampsFileName = QStringLiteral("ingredients-cache.stamps");
const QString pdbEnding = QStringLiteral(".pdb");
// The core loader refuses larger caches too.
constexpr qint64 maxCacheBytes = 1LL << 30;

// The core reader takes these names as "read the binary atom file named after the ingredient".
bool namesBinaryFile(const QString& pdbName)
{
    return pdbName.isEmpty() || pdbName == QLatin1String("null") || pdbName == QLatin1String("None");
}

QString pdbNameOf(const Ingredient& ingredient)
{
    return QString::fromStdString(ingredient.pdb).remove(pdbEnding);
}

QStringList readLines(const QString& path)
{
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(path, maxCacheBytes, bytes, problem))
        return {};
    QStringList lines = QString::fromUtf8(bytes).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The folder the ingredient's structure file lies in, ending with "/".
QString structureDirectoryOf(const Ingredient& ingredient)
{
    return QFileInfo(QString::fromStdString(ingredient.pdbPath)).absolutePath() + "/";
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += (line + QLatin1Char('\n')).toUtf8();
    return FileSaver::save(path, QStringLiteral("the ingredient cache record"), text);
}

// "size modification-time-in-ms"; a replacement copied with its old time still differs in one of
// them unless it is the same file.
QString stampOf(const QFileInfo& file)
{
    return QStringLiteral("%1 %2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch());
}

} // namespace

ModelingLoader::ModelingLoader(Tavrin* core)
    : MolecularLoader(core)
{
}

// ---------------------------------------------------------------------------------------------
// Loading from the cache or from the structures
// ---------------------------------------------------------------------------------------------

void ModelingLoader::loadModeling(QString dir, QList<ModelingIngredient*> ingredients)
{
    const QString cacheDir = QDir::currentPath() + "/" + dir + "/cache-files/";
    const QString cacheFile = cacheDir + cacheFileName;
    // No ingredients is what a refused library file leaves: a rebuild would replace a valid cache
    // with an empty one, and the next start would read every structure again.
    if (ingredients.isEmpty()) {
        qDebug().noquote() << "Modeling loader: the library holds no ingredients; " + cacheFile + " is left as it is";
        return;
    }
    if (QFile::exists(cacheFile)) {
        qDebug().noquote() << "HIVLoader:: found cache file. Loading ingredients from " + cacheFile;
        const QString mismatch = cacheMismatch(cacheDir, ingredients);
        if (mismatch.isEmpty() && readCacheFile(cacheFile))
            return;
        if (!mismatch.isEmpty())
            qWarning().noquote() << "Ingredient cache " + cacheFile + " is rebuilt: " + mismatch;
        else
            qWarning().noquote() << "Ingredient cache " + cacheFile + " is rebuilt from the structures";
    }
    rebuildCache(cacheDir, ingredients);
}

int ModelingLoader::loadProteins(QList<ModelingIngredient*> ingredients)
{
    QList<int> emptyTypes;
    int counter = 0;
    for (const ModelingIngredient* entry : ingredients) {
        const QString idStr = QString::number(counter++);
        const int type = int(proteinAtomCount.size());
        if (!entry || !entry->ingredient) {
            qWarning().noquote() << "Modeling loader: ingredient " + idStr
                    + " has no ingredient record; its type stays empty";
            addEmptyType(idStr);
            emptyTypes.append(type);
            continue;
        }
        const Ingredient& ingredient = *entry->ingredient;
        const QString name = QString::fromStdString(ingredient.name);
        const QString pdbName = pdbNameOf(ingredient);
        // A name from the library file must not make the reader leave the structure folder.
        const QString fileName = namesBinaryFile(pdbName) ? name : pdbName;
        if (PathChecks::leavesFolder(fileName)) {
            qWarning().noquote() << QStringLiteral("Modeling loader: structure name \"%1\" of ingredient %2 leaves "
                                                   "the structure folder and is not read; its type stays empty")
                                        .arg(fileName, idStr);
            addEmptyType(idStr);
            emptyTypes.append(type);
            continue;
        }
        const QString directory = structureDirectoryOf(ingredient);
        loadNewProteinType(name, pdbName, idStr, directory, false);
        if (int(proteinAtomCount.size()) == type) {
            const QString file = directory + (namesBinaryFile(pdbName) ? name + ".bin" : pdbName + pdbEnding);
            qWarning().noquote() << QStringLiteral("Modeling loader: structure %1 of ingredient %2 (\"%3\") cannot be "
                                                   "read; its type stays empty and is not placed")
                                        .arg(file, idStr, name);
            addEmptyType(idStr);
            emptyTypes.append(type);
        }
    }
    addEmptyProxyEntries(emptyTypes);
    return emptyTypes.size();
}

void ModelingLoader::addEmptyType(const QString& idStr)
{
    loadedProteinIngredients.push_back(idStr);
    proteinTypeInfos.emplace_back(-1.0f, 0.0f, -1.0f, 0.0f);
    proteinAtomCount.push_back(0);
    proteinAtomStart.push_back(int(proteinAtomPositions.size()));
    proteinTypeRadii.push_back(0.0f);
}

void ModelingLoader::addEmptyProxyEntries(const QList<int>& emptyTypes)
{
    // Without a loaded type there are no levels, and so no entries to add.
    if (emptyTypes.isEmpty() || numLodLevels <= 0)
        return;
    const QSet<int> empty(emptyTypes.cbegin(), emptyTypes.cend());
    std::vector<int> counts;
    std::vector<int> starts;
    size_t taken = 0;
    for (int type = 0; type < int(proteinAtomCount.size()); ++type) {
        for (int level = 0; level < numLodLevels; ++level) {
            if (empty.contains(type)) {
                counts.push_back(0);
                starts.push_back(0);
            } else if (taken < lodProxyCount.size()) {
                counts.push_back(lodProxyCount[taken]);
                starts.push_back(lodProxyStart[taken]);
                ++taken;
            }
        }
    }
    lodProxyCount = counts;
    lodProxyStart = starts;
}

// A cache that holds fewer types than the library would shift every later type onto the wrong
// ingredient at each start, so it is only written when every structure was read.
void ModelingLoader::rebuildCache(const QString& cacheDir, const QList<ModelingIngredient*>& ingredients)
{
    // Taken before the structures are read: one changed while it is read must not match next time.
    const QStringList names = structureNames(ingredients);
    const QStringList stamps = structureStamps(ingredients, names);
    const int emptyTypes = loadProteins(ingredients);
    if (emptyTypes > 0) {
        qWarning().noquote() << QStringLiteral("Modeling loader: %1 of %2 ingredients were loaded; the ingredient "
                                               "cache is not written")
                                    .arg(ingredients.size() - emptyTypes)
                                    .arg(ingredients.size());
        return;
    }
    // A write that failed (a full disk) leaves the old cache in place: records written now would
    // vouch for its atoms at the next start, so they describe only a cache that holds these types.
    if (!writeToCacheFile(cacheDir, cacheFileName)) {
        forgetCacheRecords(cacheDir);
        return;
    }
    const QList<QPair<QString, QStringList>> records = {{namesFileName, names}, {stampsFileName, stamps}};
    for (const auto& [fileName, lines] : records) {
        if (!writeLines(cacheDir + fileName, lines)) {
            qWarning().noquote() << "Modeling loader: cannot write " + cacheDir + fileName
                    + "; the ingredient cache is removed";
            QFile::remove(cacheDir + cacheFileName);
            return;
        }
    }
}

// Without its records an old cache left behind is rebuilt at the next start, never read.
void ModelingLoader::forgetCacheRecords(const QString& cacheDir)
{
    const QString cacheFile = cacheDir + cacheFileName;
    QStringList kept;
    for (const QString& fileName : {namesFileName, stampsFileName}) {
        QFile record(cacheDir + fileName);
        if (record.exists() && !record.remove())
            kept << record.fileName() + " (" + record.errorString() + ")";
    }
    if (kept.isEmpty())
        qWarning().noquote() << "Modeling loader: the ingredient cache " + cacheFile
                + " was not written; the next start reads the structures again";
    else
        qWarning().noquote() << "Modeling loader: the ingredient cache " + cacheFile
                + " was not written, and its old records cannot be removed: " + kept.join(", ");
}

// ---------------------------------------------------------------------------------------------
// Cache check against the library
// ---------------------------------------------------------------------------------------------

QStringList ModelingLoader::structureNames(const QList<ModelingIngredient*>& ingredients)
{
    QStringList names;
    for (const ModelingIngredient* entry : ingredients) {
        if (!entry || !entry->ingredient) {
            names << QString();
            continue;
        }
        const QString pdbName = pdbNameOf(*entry->ingredient);
        names << (namesBinaryFile(pdbName) ? QString::fromStdString(entry->ingredient->name) + ".bin"
                                           : pdbName + pdbEnding);
    }
    return names;
}

QString ModelingLoader::cacheMismatch(const QString& cacheDir, const QList<ModelingIngredient*>& ingredients)
{
    const QString cacheFile = cacheDir + cacheFileName;
    const QString namesFile = cacheDir + namesFileName;
    QByteArray bytes;
    QString problem;
    if (!InputFile::read(cacheFile, maxCacheBytes, bytes, problem))
        return problem;
    IngredientCache cache;
    if (!cache.read(bytes, problem))
        return problem;
    bytes = QByteArray();
    if (int(cache.loadedProteinIngredients.size()) != ingredients.size())
        return QStringLiteral("it holds %1 types, the library %2 ingredients")
            .arg(cache.loadedProteinIngredients.size())
            .arg(ingredients.size());
    for (int type = 0; type < ingredients.size(); ++type) {
        if (cache.loadedProteinIngredients[size_t(type)] != QString::number(type))
            return QStringLiteral("type %1 is named \"%2\"").arg(type).arg(cache.loadedProteinIngredients[size_t(type)]);
    }
    const QStringList madeFrom = readLines(namesFile);
    if (madeFrom.isEmpty() && !ingredients.isEmpty())
        return "no readable list of the structures it was made from (" + namesFile + ")";
    const QStringList expected = structureNames(ingredients);
    for (int type = 0; type < ingredients.size(); ++type) {
        if (madeFrom.value(type) != expected[type])
            return QStringLiteral("type %1 was made from \"%2\", the library names \"%3\"")
                .arg(type)
                .arg(madeFrom.value(type), expected[type]);
    }
    if (madeFrom.size() != expected.size())
        return QStringLiteral("it was made from %1 structures").arg(madeFrom.size());
    return changedStructure(cacheDir + stampsFileName, ingredients, expected);
}

QStringList ModelingLoader::structureStamps(const QList<ModelingIngredient*>& ingredients, const QStringList& names)
{
    QStringList stamps;
    for (int type = 0; type < ingredients.size(); ++type) {
        const ModelingIngredient* entry = ingredients[type];
        stamps << (entry && entry->ingredient
                       ? stampOf(QFileInfo(structureDirectoryOf(*entry->ingredient) + names[type]))
                       : QString());
    }
    return stamps;
}

// A structure replaced under the same name keeps the cache's list of names right, but not its
// atoms; "newer than the cache" misses a replacement that kept its older time (cp -p, mv). A
// structure file that is missing is no reason to rebuild: then the cache is all there is.
QString ModelingLoader::changedStructure(const QString& stampsFile, const QList<ModelingIngredient*>& ingredients,
                                         const QStringList& names)
{
    const QStringList recorded = readLines(stampsFile);
    if (recorded.size() != ingredients.size())
        return "no record of the size and time of the structures it was made from (" + stampsFile + ")";
    for (int type = 0; type < ingredients.size(); ++type) {
        const ModelingIngredient* entry = ingredients[type];
        if (!entry || !entry->ingredient)
            continue;
        const QFileInfo structure(structureDirectoryOf(*entry->ingredient) + names[type]);
        if (structure.exists() && stampOf(structure) != recorded[type])
            return QStringLiteral("structure %1 of type %2 changed after the cache was written")
                .arg(structure.absoluteFilePath())
                .arg(type);
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Buffer check
// ---------------------------------------------------------------------------------------------

bool ModelingLoader::checkBuffers()
{
    if (proteinAtomCount.size() < proteinAtomStart.size())
        return false;
    const qint64 atoms = qint64(proteinAtomPositions.size());
    for (size_t type = 0; type < proteinAtomStart.size(); ++type) {
        const qint64 start = proteinAtomStart[type];
        if (start < 0 || start + qint64(proteinAtomCount[type]) > atoms)
            return false;
    }
    return true;
}
