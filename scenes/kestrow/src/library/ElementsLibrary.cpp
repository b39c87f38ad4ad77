/*
 * Holds the ingredient library read from a JSON array file, the model and mesh files found in
 * folders, and the rules the loaded models bring, and places all of these in the scene through the
 * rules manager and the protein renderer. loadLibrary refuses entries whose structure name repeats
 * but keeps their bytes, then makes one reference element per ingredient. saveLibrary writes the
 * ingredients back with the refused entries in their places. Models load recursively, following
 * the model names found in their rules, and a set of documents being loaded stops cycles. Console
 * commands reach all of this through processCommand and a static table of actions.
 */
#include "library/ElementsLibrary.h"

// Sections:
//   - construction and the ingredient library file
//   - ingredients and their reference elements
//   - models, scenes, skeletons and PDB ingredients
//   - skeleton factory
//   - commands (the panel is made in panels/ElementsLibraryPanels.cpp)

#include "core/FileSaver.h"
#include "library/JsonArrayTexts.h"
#include "modeling/ModelingIngredient.h"
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/JsonDocumentCheck.h"
#include "modeling/rules/ModelJsonReader.h"
#include "modeling/rules/RuleJsonReader.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "modeling/skeletons/SkeletonFactory.h"
#include "modeling/skeletons/spatial/CustomTriangleSkeleton.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/Ingredient.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <utility>

namespace {

// processCommand ignores any command whose receiver is set to a name other than this one.
const QString receiverName = QStringLiteral("library");
const QString defaultLibraryFileName = QStringLiteral("modeling-elements-library.json");
const QString cacheFileRelativePath = QStringLiteral("cache-files/ingredients-cache.bin");
const QString pdbEnding = QStringLiteral(".pdb");
const QString modelEnding = QStringLiteral(".json");

// Paths are compared in absolute form, with relative ones resolved against the current directory,
// so a relative and an absolute spelling of one file match.
QString absolutePathOf(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// A model name as the rules and the console give it, rather than the path of a document.
bool isBareName(const QString& text)
{
    // For example, "tube" is bare, while "models/tube" and "tube.json" are not.
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) && !text.endsWith(modelEnding);
}

// The written entry always has an empty "path" and a source transform with "center" set to true,
// whatever the file held. The structure name goes into "pdb" as stored, which is without ".pdb".
QJsonObject ingredientToJson(const ModelingIngredient& entry)
{
    QJsonObject transform;
    transform.insert(QStringLiteral("center"), true);
    QJsonObject source;
    source.insert(QStringLiteral("pdb"), QString::fromStdString(entry.ingredient->pdb));
    source.insert(QStringLiteral("transform"), transform);

    QJsonObject object;
    object.insert(QStringLiteral("name"), QString::fromStdString(entry.ingredient->name));
    object.insert(QStringLiteral("path"), QString());
    object.insert(QStringLiteral("source"), source);
    object.insert(QStringLiteral("color"), vector3DToJson(entry.color));
    object.insert(QStringLiteral("boundingSphere"), vector4DToJson(entry.boundingSphere));
    object.insert(QStringLiteral("rotation"), quaternionToJson(entry.rotation));
    object.insert(QStringLiteral("type"), ModelingIngredient::typeToKey(entry.type));
    return object;
}

QString pdbNameOf(const QJsonObject& entry)
{
    // QString::remove takes out every ".pdb" in the name, not only a trailing one; "b1.pdb" gives
    // "b1".
    return entry.value(QStringLiteral("source")).toObject().value(QStringLiteral("pdb")).toString().remove(pdbEnding);
}

QString entryText(const QJsonArray& entries, int position)
{
    const QJsonObject entry = entries.at(position).toObject();
    // Positions count from 0, so the third entry reads like: entry 2 ("A", structure "b1").
    return QStringLiteral("entry %1 (\"%2\", structure \"%3\")")
        .arg(position)
        .arg(entry.value(QStringLiteral("name")).toString(), pdbNameOf(entry));
}

// The first entry, counted from 0, that holds a number a float cannot hold.
QString nonFiniteNumberOf(const QJsonArray& entries)
{
    for (int position = 0; position < entries.size(); ++position) {
        const QString problem = JsonDocumentCheck::nonFiniteNumber(entries.at(position));
        if (!problem.isEmpty())
            return entryText(entries, position) + " " + problem;
    }
    return QString();
}

// The scene knows an ingredient by its structure name: a second entry of that name would become a
// placed copy of the first one's reference element instead of a type of its own.
void refuseDuplicate(const QString& libraryFile, const QJsonArray& entries, int first, int later)
{
    qWarning().noquote() << QStringLiteral("Ingredient library %1: %2 is refused: its structure name is taken by %3; "
                                           "it is left out of the scene and kept in the file as it is")
                                .arg(libraryFile, entryText(entries, later), entryText(entries, first));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the ingredient library file
// ---------------------------------------------------------------------------------------------

ElementsLibrary::ElementsLibrary(Tavrin* core, ProteinRenderer* proteinRenderer, SceneManager* sceneManager,
                                 RulesManager* rulesManager)
    : MPlugin(core)
    , sceneManager(sceneManager)
    , proteinRenderer(proteinRenderer)
    , rulesManager(rulesManager)
{
    // Direct connections: the rules engine gets the slots' results back from its emits.
    if (rulesManager) {
        connect(rulesManager, SIGNAL(addSkeletonModelToSceneRequest(QString)), this,
                SLOT(addSkeletonModelToScene(QString)));
        connect(rulesManager, SIGNAL(addReferencePDBToSceneRequest(QString)), this, SLOT(addPdbToScene(QString)));
    }
}

ElementsLibrary::~ElementsLibrary() = default;

void ElementsLibrary::setPath(QString path)
{
    this->path = path;
}

void ElementsLibrary::loadLibrary(QString fileName)
{
    // path is used as a plain prefix, so it must end in a separator: path "data/" with "lib.json"
    // gives "data/lib.json".
    libraryFile = path + fileName;
    // A missing file counts as read, so a later save may create it.
    libraryUnread = false;
    QFile file(libraryFile);
    if (!file.exists())
        return;
    // Read as bytes: refused entries are written back from their own bytes, carriage returns too.
    if (!file.open(QIODevice::ReadOnly)) {
        // Once libraryUnread is set, saveLibrary will not write over this file, and every add or
        // remove is refused.
        libraryUnread = true;
        qWarning().noquote() << "Ingredient library " + libraryFile + " cannot be read: " + file.errorString();
        return;
    }
    QJsonParseError error;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        libraryUnread = true;
        const QString problem = error.error != QJsonParseError::NoError
            ? QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString())
            : QStringLiteral("the top level is not an array");
        qWarning().noquote() << "Ingredient library " + libraryFile + " is not loaded and will not be overwritten: "
                + problem;
        return;
    }
    const QJsonArray entries = document.array();
    // An empty array returns before the old ingredients are cleared or any reference elements are
    // made, and libraryLineEnd is not updated.
    if (entries.isEmpty())
        return;
    // The raw text of each element is kept so that refused entries are written back exactly as
    // they were read. The fallback below builds a text for any position that split gives none for.
    const QList<QByteArray> entryTexts = JsonArrayTexts::split(bytes);
    const QString problem = nonFiniteNumberOf(entries);
    if (!problem.isEmpty()) {
        libraryUnread = true;
        qWarning().noquote() << "Ingredient library " + libraryFile + " is not loaded and will not be overwritten: "
                + problem;
        return;
    }

    // Clearing only here means that a file refused above leaves the earlier ingredient list in
    // place.
    ingredients.clear();
    refusedEntries.clear();
    libraryLineEnd = JsonArrayTexts::lineEndOf(bytes);
    // Ids count the entries taken, so that ingredient k stays protein type k of the loader.
    int id = 0;
    QMap<QString, int> entryByElementName;
    for (int position = 0; position < entries.size(); ++position) {
        const QJsonObject entry = entries.at(position).toObject();
        // Duplicates are found regardless of case, so "abc" and "ABC" clash.
        const QString elementName = pdbNameOf(entry).toUpper();
        if (entryByElementName.contains(elementName)) {
            refuseDuplicate(libraryFile, entries, entryByElementName.value(elementName), position);
            // The refused entry records the id the next accepted ingredient will get, which is
            // where libraryEntryTexts puts it back. For example, entries A, B, A give ids 0 and 1,
            // and the second A is refused with id 2.
            refusedEntries.append(
                {id, entryTexts.value(position, JsonArrayTexts::indentedElement(entry, libraryLineEnd))});
            continue;
        }
        entryByElementName.insert(elementName, position);
        ingredients.insert(id, own(ingredientFromJson(entry, id)));
        ++id;
    }
    makeReferenceElements();
    qDebug().noquote() << "added: " + QString::number(ingredients.size()) + " ingredients into the library";
}

// The record becomes a Qt child of the library and its Ingredient is added to ownedIngredients.
// Every record that enters ingredients in this file passes through here.
ModelingIngredient* ElementsLibrary::own(ModelingIngredient* record)
{
    record->setParent(this);
    ownedIngredients.emplace_back(record->ingredient);
    return record;
}

ModelingIngredient* ElementsLibrary::ingredientFromJson(const QJsonObject& entry, int id) const
{
    // The same id fills the ingredient's id and ingredientId, and also the record's id, so all
    // three agree.
    auto* core = new Ingredient();
    core->name = entry.value(QStringLiteral("name")).toString().toStdString();
    core->id = id;
    core->ingredientId = id;
    const QString pdb = pdbNameOf(entry);
    core->pdb = pdb.toStdString();
    // The structure file is looked for at <current directory>/<path>pdb/<name>.pdb, the folder
    // addIngredientIntoLibrary copies new files into.
    core->pdbPath = (QDir::currentPath() + "/" + path + "pdb/" + pdb + pdbEnding).toStdString();

    auto* record = new ModelingIngredient();
    record->ingredient = core;
    record->id = id;
    // Any key that is missing leaves the record's default value in place.
    if (entry.contains(QStringLiteral("rotation")))
        record->rotation = jsonToQuaternion(entry.value(QStringLiteral("rotation")).toObject());
    if (entry.contains(QStringLiteral("boundingSphere")))
        record->boundingSphere = jsonToVector4D(entry.value(QStringLiteral("boundingSphere")).toObject());
    if (entry.contains(QStringLiteral("color")))
        record->color = jsonToVector3D(entry.value(QStringLiteral("color")).toObject());
    if (entry.contains(QStringLiteral("type")))
        record->type = ModelingIngredient::keyToType(entry.value(QStringLiteral("type")).toString());
    return record;
}

// At start-up no other protein instance exists yet, so the reference element of the ingredient
// with id k is protein instance k and has protein type k.
void ElementsLibrary::makeReferenceElements()
{
    // The QMap walks ingredients in ascending id order, so color i and the i-th type name belong
    // to the same ingredient; with ids 0..n-1 from loadLibrary, that is protein type i.
    QMap<int, QString> typeNames;
    QVector<QVector4D> colors;
    for (ModelingIngredient* entry : ingredients) {
        typeNames.insert(entry->ingredient->id, QString::fromStdString(entry->ingredient->pdb).toUpper());
        if (SceneRuleElement* element = addIngredientToScene(entry->ingredient)) {
            element->setOrientation(entry->rotation, true);
            element->setCustomBoundingSphere(entry->boundingSphere);
        }
        // The color is appended even when no element could be made, so positions in the list still
        // line up with ids.
        colors.append(QVector4D(entry->color, 0.0f));
    }
    if (rulesManager)
        rulesManager->setTypeNames(typeNames);
    if (proteinRenderer)
        proteinRenderer->setProteinTypeColors(colors);
}

void ElementsLibrary::saveLibrary(QString filePath)
{
    // An empty path means the file that was loaded, or the default file name under path when
    // nothing was loaded.
    if (filePath.isEmpty())
        filePath = libraryFile.isEmpty() ? path + defaultLibraryFileName : libraryFile;
    // Only the unread file itself is protected, so saving under another name still goes ahead.
    if (libraryUnread && absolutePathOf(filePath) == absolutePathOf(libraryFile)) {
        qWarning().noquote() << "Ingredient library " + filePath + " was not read and is not overwritten";
        return;
    }
    FileSaver::save(filePath, QStringLiteral("the ingredient library"),
                    JsonArrayTexts::join(libraryEntryTexts(), libraryLineEnd));
}

// A refused entry goes back before the ingredient that followed it in the file, so that it is
// refused again, for the same reason, when the file is read.
QList<QByteArray> ElementsLibrary::libraryEntryTexts() const
{
    QList<QByteArray> texts;
    auto refused = refusedEntries.cbegin();
    for (auto entry = ingredients.cbegin(); entry != ingredients.cend(); ++entry) {
        // Example: with one refused entry whose nextIngredientId is 2 and ingredients 0, 1 and 2,
        // the order is 0, 1, refused, 2. A refused id beyond the last key is written after all
        // ingredients.
        for (; refused != refusedEntries.cend() && refused->nextIngredientId <= entry.key(); ++refused)
            texts.append(refused->text);
        texts.append(JsonArrayTexts::indentedElement(ingredientToJson(**entry), libraryLineEnd));
    }
    for (; refused != refusedEntries.cend(); ++refused)
        texts.append(refused->text);
    return texts;
}

bool ElementsLibrary::libraryFileWasRead(const QString& change) const
{
    if (!libraryUnread)
        return true;
    qWarning().noquote() << "Ingredient library " + libraryFile + " was not read: " + change + " is refused";
    return false;
}

void ElementsLibrary::addIngredientIntoLibrary(QString filePath)
{
    const QFileInfo source(filePath);
    if (!source.isFile())
        return;
    const QString base = source.baseName();
    // The file's base name (the text before its first dot) is compared with each structure name,
    // case sensitively.
    for (const ModelingIngredient* entry : ingredients) {
        if (QString::fromStdString(entry->ingredient->pdb) == base) {
            qWarning().noquote() << QStringLiteral("The ingredient '%1' already in the library!").arg(base);
            return;
        }
    }
    if (!libraryFileWasRead("adding " + base))
        return;

    // New ids follow the largest key, and an empty library starts at 1; for example, keys 0, 1 and
    // 4 give 5.
    const int newId = ingredients.isEmpty() ? 1 : ingredients.lastKey() + 1;
    auto* core = new Ingredient();
    core->id = newId;
    core->ingredientId = newId;
    core->name = base.toStdString();
    core->pdb = base.toStdString();
    auto* record = new ModelingIngredient();
    record->ingredient = core;
    record->id = newId;
    record->color = QVector3D(1.0f, 0.0f, 0.0f);
    ingredients.insert(newId, own(record));
    // The library is saved before the file copy, so a copy that fails still leaves the new entry
    // in the library file.
    saveLibrary(QString());

    const QString pdbDirectory = path + "pdb/";
    QDir().mkpath(pdbDirectory);
    const QString target = pdbDirectory + source.fileName();
    // A file of that name already in the folder is kept and not overwritten.
    if (!QFile::exists(target) && !QFile::copy(filePath, target))
        qWarning().noquote() << "Cannot copy " + filePath + " to " + target;
    removeCacheFile();
    // Protein types are loaded and uploaded once, at start-up, in library order.
    const QString message = QStringLiteral("Ingredient %1 was added to the library. Restart the program to place "
                                           "it: it is loaded and offered in the Ingredients list at the next start.")
                                .arg(base);
    if (rulesManager)
        rulesManager->tellUser(message);
    else
        qWarning().noquote() << message;
}

void ElementsLibrary::removeIngredient(QString name)
{
    if (!libraryFileWasRead("removing " + name))
        return;
    // An unknown name gives id -1, which removes nothing, yet the file is still written and the
    // cache still deleted.
    ingredients.remove(getIngredientId(name));
    saveLibrary(QString());
    removeCacheFile();
}

QString ElementsLibrary::cacheFilePath() const
{
    return path + cacheFileRelativePath;
}

// The cache holds the protein types of the old ingredient list; the next start rebuilds it.
void ElementsLibrary::removeCacheFile() const
{
    if (QFile::exists(cacheFilePath()) && !QFile::remove(cacheFilePath()))
        qWarning().noquote() << "Cannot delete the ingredient cache " + cacheFilePath();
}

// ---------------------------------------------------------------------------------------------
// Ingredients and their reference elements
// ---------------------------------------------------------------------------------------------

SceneRuleElement* ElementsLibrary::addIngredientToScene(Ingredient* ingredient)
{
    // A structure that already has a reference element gets a clone of it. Only the first request
    // creates a protein instance, with the ingredient id passed as x of the third vector.
    if (!ingredient || !rulesManager || !proteinRenderer)
        return nullptr;
    const QString name = QString::fromStdString(ingredient->pdb).toUpper();
    SceneRuleElement* element = nullptr;
    if (SceneRuleElement* reference = rulesManager->getReferenceElement(name)) {
        element = reference->clone();
    } else {
        const int index = proteinRenderer->addProteinInstance(QVector4D(0.0f, 0.0f, 0.0f, 0.0f), QQuaternion(),
                                                              QVector4D(float(ingredient->id), 0.0f, 0.0f, 0.0f));
        element = new ProteinInstanceSceneElement(index, name, proteinRenderer);
    }
    element->setPosition(QVector3D(0.0f, 0.0f, 0.0f), false);
    rulesManager->registerElement(element, true, nullptr);
    // Each call registers one element and copies to the GPU, so addPdbsToScene copies once per
    // structure.
    rulesManager->copyDataToGPU(true);
    return element;
}

QList<ModelingIngredient*> ElementsLibrary::getIngredients()
{
    return ingredients.values();
}

ModelingIngredient* ElementsLibrary::getIngredient(int id)
{
    return ingredients.value(id, nullptr);
}

ModelingIngredient* ElementsLibrary::getIngredientByName(QString name)
{
    // Names match regardless of case, and the first match in id order wins.
    const QString wanted = name.toLower();
    for (ModelingIngredient* entry : ingredients) {
        if (QString::fromStdString(entry->ingredient->name).toLower() == wanted)
            return entry;
    }
    return nullptr;
}

int ElementsLibrary::getIngredientId(QString name)
{
    const ModelingIngredient* entry = getIngredientByName(name);
    // -1 means no match, and callers test for a negative id.
    return entry ? entry->ingredient->id : -1;
}

// ---------------------------------------------------------------------------------------------
// Models, scenes, skeletons and PDB ingredients
// ---------------------------------------------------------------------------------------------

void ElementsLibrary::loadModels(QString dir)
{
    // modelsFolder is only used in warnings; scanDirectory adds path itself.
    modelsFolder = path + dir;
    scanDirectory(dir, QStringLiteral("*.json"), modelEnding, models);
}

void ElementsLibrary::loadMeshes(QString dir)
{
    scanDirectory(dir, QStringLiteral("*.obj"), QStringLiteral(".obj"), meshes);
}

// An unreadable file is left out with a log line; the files after it are still registered.
void ElementsLibrary::scanDirectory(const QString& dir, const QString& pattern, const QString& suffix,
                                    QMap<QString, QString>& found)
{
    const QString dirPath = path + dir;
    const QDir directory(dirPath);
    if (!directory.exists())
        return;
    // Keys are file names with every occurrence of the suffix removed, so "tube.json" is filed
    // under "tube".
    const QStringList names = directory.entryList({pattern}, QDir::Files);
    for (const QString& name : names) {
        const QString full = dirPath + name;
        QFile file(full);
        // The file is opened only to test that it can be read, and it closes when file goes out of
        // scope.
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning().noquote() << "Library file " + full + " cannot be read: " + file.errorString();
            continue;
        }
        found.insert(QString(name).remove(suffix), full);
    }
}

SkeletalModel* ElementsLibrary::addSkeletonModelToScene(QString filePath, bool applyRules)
{
    // A library key is turned into its file path. A bare name that is neither a key nor a file is
    // refused, and anything else is tried as a path.
    if (models.contains(filePath))
        filePath = models.value(filePath);
    else if (isBareName(filePath) && !QFileInfo::exists(filePath)) {
        warnNoModelNamed(filePath);
        return nullptr;
    }
    const QString document = absolutePathOf(filePath);
    // The set holds the documents on the current chain of nested loads. If A's rules name B and
    // B's rules name A, the second A stops here instead of recursing without end.
    if (modelsBeingLoaded.contains(document)) {
        qWarning().noquote() << "Model document " + filePath
                + " is named again by the rules of a model it brings into the scene; the circle is not followed";
        return nullptr;
    }
    modelsBeingLoaded.insert(document);
    SkeletalModel* model = loadModelFile(filePath);
    if (model) {
        // Loaded skeletons take the renderer's molecular scaling, as makeSkeleton gives to new
        // ones.
        if (model->getSkeleton() && proteinRenderer)
            model->getSkeleton()->setScaling(proteinRenderer->getMolecularScaling());
        registerModel(model, applyRules);
    }
    // The document is removed afterwards, so the same model may be loaded again later, just not
    // inside its own load.
    modelsBeingLoaded.remove(document);
    return model;
}

void ElementsLibrary::registerModel(SkeletalModel* model, bool applyRules)
{
    if (!model)
        return;
    // Rules are merged by name across every model loaded. The first rule of a name is kept and
    // owned; a later, different object with that name is deleted, and the model points at the kept
    // one instead.
    QList<ModelingRule*> merged;
    const QSet<ModelingRule*> ownRules = model->getRules();
    for (ModelingRule* rule : ownRules) {
        const QString key = rule->getName();
        ModelingRule* taken = rules.value(key, nullptr);
        if (!taken) {
            rules.insert(key, rule);
            // The library owns the rules the loaded models brought; models and the rules engine
            // only point at them.
            rule->setParent(this);
            taken = rule;
        } else if (taken != rule) {
            delete rule;
        }
        merged.append(taken);
        // Models named by the rules come into the scene first, without their rules applied.
        for (QString linked : {taken->getParentName(), taken->getChildName()}) {
            // Only names containing ".json" count as models. The model's own name is skipped, and
            // nested models are added without their rules applied.
            if (linked.contains(modelEnding) && linked != model->getName() && isModelNameAllowed(linked))
                addSkeletonModelToScene(linked.remove(modelEnding), false);
        }
    }
    model->setRules(QSet<ModelingRule*>(merged.begin(), merged.end()));
    if (!rulesManager)
        return;
    rulesManager->noteRulesRead(model->getRules());
    // GPU updates are paused while the model registers, then one copy is made afterwards.
    rulesManager->disableGPUUpdates();
    rulesManager->registerElement(model, applyRules, nullptr);
    rulesManager->enableGPUUpdates();
    rulesManager->copyDataToGPU(false);
}

// A rule names other models by name; a name that is no library key is opened as a file, so it must
// not lead out of the working directory's folders.
bool ElementsLibrary::isModelNameAllowed(const QString& name) const
{
    if (models.contains(QString(name).remove(modelEnding)))
        return true;
    // A plain name with no separators and no ".." is opened relative to the working directory.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String("..")))
        return true;
    qWarning().noquote() << "Model name \"" + name + "\" of a rule is no model of the library and leaves its folder; "
            "it is not opened";
    return false;
}

void ElementsLibrary::clearRules()
{
    // Only the names are forgotten; the rule objects stay Qt children of the library.
    rules.clear();
}

void ElementsLibrary::warnNoModelNamed(const QString& name) const
{
    const QString folder = modelsFolder.isEmpty() ? QStringLiteral("(no model folder was read)") : modelsFolder;
    qWarning().noquote() << QStringLiteral("No model named \"%1\" in the model folder %2").arg(name, folder);
}

void ElementsLibrary::addModel(QString name)
{
    if (!models.contains(name)) {
        warnNoModelNamed(name);
        return;
    }
    const QString filePath = models.value(name);
    QList<SkeletalModel*> added;
    // A model key that contains "scene" is read as a scene file holding several models.
    if (name.contains(QLatin1String("scene")))
        added = addScene(filePath);
    else if (SkeletalModel* model = addSkeletonModelToScene(filePath, true))
        added.append(model);
    if (!added.isEmpty())
        emit modelsAdded(added);
}

QList<SkeletalModel*> ElementsLibrary::addScene(QString path)
{
    if (!path.contains(QLatin1String("scene")))
        return {};
    const QList<SkeletalModel*> sceneModels = loadSceneFile(path);
    for (SkeletalModel* model : sceneModels)
        registerModel(model, true);
    return sceneModels;
}

void ElementsLibrary::addSkeleton(QString typeName)
{
    Skeleton* skeleton = makeSkeleton(typeName);
    if (!skeleton) {
        warnFoundNothing("addSkeleton", QStringLiteral("skeleton type \"%1\"").arg(typeName), "nothing was added");
        return;
    }
    // Without a rules manager, nothing would take the new skeleton, so it is deleted.
    if (rulesManager)
        rulesManager->addSkeleton(skeleton);
    else
        delete skeleton;
}

// A request that cannot be carried out keeps the selected model's skeleton.
void ElementsLibrary::replaceSkeleton(QString typeName)
{
    if (!rulesManager || !rulesManager->getSelectedModel())
        return;
    Skeleton* skeleton = makeSkeleton(typeName);
    if (!skeleton) {
        warnFoundNothing("replaceSkeleton", QStringLiteral("skeleton type \"%1\"").arg(typeName),
                         "the skeleton is not replaced");
        return;
    }
    rulesManager->replaceSelectedSkeleton(skeleton);
}

Skeleton* ElementsLibrary::makeSkeleton(QString typeName)
{
    Skeleton* skeleton = createSkeleton(typeName);
    if (!skeleton)
        return nullptr;
    // Mesh skeletons take the mesh chosen through the "mesh" setting, which may be empty.
    if (auto* meshSkeleton = dynamic_cast<CustomTriangleSkeleton*>(skeleton))
        meshSkeleton->setMeshPath(currentMesh);
    if (proteinRenderer)
        skeleton->setScaling(proteinRenderer->getMolecularScaling());
    return skeleton;
}

int ElementsLibrary::addPdbToScene(QString pdb)
{
    const QString wanted = pdb.toUpper();
    for (ModelingIngredient* entry : ingredients) {
        if (QString::fromStdString(entry->ingredient->pdb).toUpper() != wanted)
            continue;
        SceneRuleElement* element = addIngredientToScene(entry->ingredient);
        // Only the first ingredient whose structure name matches, regardless of case, is placed;
        // the result is -1 when none matches or no element can be made.
        return element ? element->getId() : -1;
    }
    return -1;
}

void ElementsLibrary::addPdbsToScene(QSet<QString> pdbs)
{
    for (const QString& pdb : pdbs)
        addPdbToScene(pdb);
}

int ElementsLibrary::getModelIndex(QString name)
{
    // The position among the model keys in sorted order, or -1 when the name is absent.
    return models.keys().indexOf(name);
}

int ElementsLibrary::getSkeletonIndex(QString className)
{
    // The position in the fixed list of getSkeletonNames; "LineSkeleton" gives 1.
    return getSkeletonNames().indexOf(className);
}

// ---------------------------------------------------------------------------------------------
// Skeleton factory
// ---------------------------------------------------------------------------------------------

Skeleton* ElementsLibrary::createSkeleton(QString typeName)
{
    return SkeletonFactory::create(std::move(typeName));
}

QStringList ElementsLibrary::getSkeletonNames()
{
    return {QStringLiteral("PointSkeleton"),   QStringLiteral("LineSkeleton"),    QStringLiteral("PolygonSkeleton"),
            QStringLiteral("TriangleSkeleton"), QStringLiteral("BoxSkeleton"),     QStringLiteral("IcosaSkeleton"),
            QStringLiteral("PolyLineSkeleton"), QStringLiteral("CustomTriangleSkeleton")};
}

// ---------------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------------

void ElementsLibrary::createImGui()
{
}

QString ElementsLibrary::getName()
{
    return receiverName;
}

QVariant ElementsLibrary::processCommand(const Command& command)
{
    // A command with no receiver is handled here as well.
    if (!command.receiver.isEmpty() && command.receiver != receiverName)
        return QVariant();
    if (command.command == "set") {
        if (command.args.contains(QStringLiteral("mesh")))
            chooseMesh(command.args.value(QStringLiteral("mesh")).toString());
        return QVariant();
    }
    // The name of the chosen mesh; the empty name, which "set" takes too, when none is chosen
    // (a null text would be no answer at all).
    if (command.command == "get" && command.args.contains(QStringLiteral("mesh")))
        return currentMesh.isEmpty() ? QStringLiteral("") : meshes.key(currentMesh, QStringLiteral(""));
    if (command.command != "action")
        return QVariant();

    // Actions run in the order the args iterate. The first action that answers false ends the loop
    // and leaves the later keys undone; keys that are not in the table are skipped.
    for (auto arg = command.args.cbegin(); arg != command.args.cend(); ++arg) {
        if (const Action action = actions().value(arg.key(), nullptr)) {
            if (!action(*this, arg.value().toString()))
                return QVariant();
        }
    }
    return QVariant();
}

bool ElementsLibrary::acceptsKey(const QString& verb, const QString& key)
{
    // These answers match processCommand: "set" and "get" take only "mesh", and "action" takes
    // only the table's keys.
    if (verb == QLatin1String("set") || verb == QLatin1String("get"))
        return key == QLatin1String("mesh");
    return verb == QLatin1String("action") && actions().contains(key);
}

QStringList ElementsLibrary::settingKeys()
{
    return {QStringLiteral("mesh")};
}

// No mesh is a choice of its own (the panel's empty list sends it); a name the library has no
// mesh of chooses no mesh too, and says so.
void ElementsLibrary::chooseMesh(const QString& name)
{
    if (!name.isEmpty() && !meshes.contains(name))
        warnFoundNothing(QStringLiteral("mesh"), QStringLiteral("mesh named \"%1\"").arg(name),
                         QStringLiteral("skeletons are made without a mesh"));
    // Looking up an unknown or empty name gives the empty text, which means no mesh.
    currentMesh = meshes.value(name);
}

void ElementsLibrary::warnFoundNothing(const QString& key, const QString& missing, const QString& outcome) const
{
    qWarning().noquote() << QStringLiteral("Library: \"%1\" found no %2; %3").arg(key, missing, outcome);
}

// The keys of "action" and what each does with its value; any other key is ignored.
const QHash<QString, ElementsLibrary::Action>& ElementsLibrary::actions()
{
    using L = ElementsLibrary;
    // The table is built once, on the first call. An entry answers false only to stop the rest of
    // the command's actions.
    static const QHash<QString, Action> table = {
        {"add",
         [](L& l, const QString& v) {
             if (QFileInfo(v).isFile())
                 l.addIngredientIntoLibrary(v);
             else
                 l.warnFoundNothing("add", QStringLiteral("file \"%1\"").arg(v), "nothing was added");
             return true;
         }},
        {"addIngredient",
         [](L& l, const QString& v) {
             const int id = l.getIngredientId(v);
             if (id < 0) {
                 l.warnFoundNothing("addIngredient", QStringLiteral("ingredient named \"%1\"").arg(v),
                                    "nothing was added");
                 return false;
             }
             // getIngredient cannot return null here, since the id came from a matching
             // ingredient.
             l.addIngredientToScene(l.getIngredient(id)->ingredient);
             return true;
         }},
        // Only a model without a name stops the line; an unknown name is passed over.
        {"addModel",
         [](L& l, const QString& v) {
             if (!l.models.contains(v)) {
                 const QString folder =
                     l.modelsFolder.isEmpty() ? QStringLiteral("(no model folder was read)") : l.modelsFolder;
                 l.warnFoundNothing("addModel",
                                    QStringLiteral("model named \"%1\" in the model folder %2").arg(v, folder),
                                    "nothing was added");
                 return !v.isEmpty();
             }
             l.addModel(v);
             return true;
         }},
        {"addSkeleton",
         [](L& l, const QString& v) {
             l.addSkeleton(v);
             return true;
         }},
        // The library is still written back and its cache dropped, as after every removal.
        {"remove",
         [](L& l, const QString& v) {
             if (l.getIngredientId(v) < 0)
                 l.warnFoundNothing("remove", QStringLiteral("ingredient named \"%1\"").arg(v),
                                    "no ingredient was removed");
             l.removeIngredient(v);
             return true;
         }},
        {"replaceSkeleton",
         [](L& l, const QString& v) {
             l.replaceSkeleton(v);
             return true;
         }},
        {"saveLibrary",
         [](L& l, const QString&) {
             l.saveLibrary(QString());
             return true;
         }},
    };
    return table;
}
