// The rules manager as the command receiver "modeling", and its files.
//   - dispatch: verbs, the rule type, the action table
//   - surface settings and the molecular surface of a selected protein
//   - actions on the selection: upright, orientation and bounding sphere of an ingredient type
//   - edited rules from the rules window
//   - text model: save, load, default models, timestamped export
//   - point exports, the model export and the rule changes it has not kept yet
#include "rules/RulesManager.h"

#include "collisions/OctTreeCollisionDetection.h"
#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "modeling/ModelingIngredient.h"
#include "modeling/ModelingRule.h"
#include "modeling/ProteinInstanceSceneElement.h"
#include "modeling/SamplingHelpers.h"
#include "modeling/SceneReach.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelExportPlan.h"
#include "modeling/rules/ModelJsonWriter.h"
#include "modeling/skeletons/Skeleton.h"
#include "modeling/surface/MolecularGrid.h"
#include "modeling/surface/MolecularSurface.h"
#include "modeling/surface/SurfaceMesh.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/IngredientLibrary.h"
#include "rules/ModelFileKind.h"
#include "rules/PointFileWriter.h"
#include "rules/TextModelReader.h"
#include "rules/TextModelWriter.h"

#include "plugins/loaders/AtomUtils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace {

const QString receiverName = QStringLiteral("modeling");
const QString exportDirectory = QStringLiteral("data/models/exports/");

const QHash<QString, int>& ruleTypeCodes()
{
    static const QHash<QString, int> codes = {
        {QStringLiteral("parentChildDistance"), ModelingRule::parentChildDistance},
        {QStringLiteral("siblings"), ModelingRule::siblings},
        {QStringLiteral("siblingsParent"), ModelingRule::siblingsParent},
        {QStringLiteral("connection"), ModelingRule::connection},
        {QStringLiteral("parentChildRelative"), ModelingRule::parentChildRelative},
        {QStringLiteral("fill"), ModelingRule::fill},
    };
    return codes;
}

int ruleTypeCode(const QString& name)
{
    return ruleTypeCodes().value(name, -1);
}

// A bare file key gives an empty path, which would name the working directory.
bool isNamed(const QString& path, const char* key)
{
    if (!path.isEmpty())
        return true;
    qWarning().noquote() << QStringLiteral("modeling: \"%1\" needs a path").arg(QLatin1String(key));
    return false;
}

QString countText(int count, const char* noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun), count == 1 ? "" : "s");
}

// Switches the manager's GPU uploads off for a batch of work and on again, also when the work
// throws.
class UploadPause
{
public:
    explicit UploadPause(RulesManager* manager)
        : manager(manager)
    {
        manager->disableGPUUpdates();
    }
    ~UploadPause() { manager->enableGPUUpdates(); }
    UploadPause(const UploadPause&) = delete;
    UploadPause& operator=(const UploadPause&) = delete;

private:
    RulesManager* manager;
};

// Runs work called from a slot or the dispatcher, where no exception may escape.
template <typename Work>
void runGuarded(const QString& what, Work work)
{
    try {
        work();
    } catch (const std::exception& error) {
        qCritical().noquote() << QStringLiteral("modeling: %1 failed: %2").arg(what, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        qCritical().noquote() << QStringLiteral("modeling: %1 failed").arg(what);
    }
}

} // namespace

// ---- dispatch ---------------------------------------------------------------------------------

QString RulesManager::getName()
{
    return receiverName;
}

QVariant RulesManager::processCommand(const Command& command)
{
    if (command.command == QLatin1String("list"))
        return QVariant();
    if (!command.receiver.isEmpty() && command.receiver != receiverName)
        return QVariant();
    // The rule type by the name "set" takes.
    if (command.command == QLatin1String("get"))
        return command.args.contains(QStringLiteral("ruleType")) ? QVariant(ruleTypeCodes().key(ruleType))
                                                                 : QVariant();
    // A command without a receiver goes to every receiver (the selections panel sends
    // "removeSelected" so): a key this one has no action for is another receiver's, not a mistake.
    const bool addressedByName = command.receiver == receiverName;
    runGuarded(QStringLiteral("command \"%1\"").arg(command.command), [&] {
        // QMap iterates its keys in ascending order, so "probeSize" and "subdivision" are stored
        // before "surface" uses them.
        for (auto argument = command.args.begin(); argument != command.args.end(); ++argument) {
            if (command.command == QLatin1String("set"))
                applySetting(argument.key(), argument.value());
            else if (command.command == QLatin1String("action")
                     && (addressedByName || actions().contains(argument.key())))
                runAction(argument.key(), argument.value());
        }
    });
    return QVariant();
}

void RulesManager::applySetting(const QString& key, const QVariant& value)
{
    if (key != QLatin1String("ruleType"))
        return;
    const int code = ruleTypeCode(value.toString());
    if (code < 0) {
        qWarning().noquote() << QStringLiteral("modeling: unknown rule type \"%1\"; the rule type stays %2")
                                    .arg(value.toString())
                                    .arg(ruleType);
        return;
    }
    setRuleType(code);
}

bool RulesManager::acceptsKey(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") || verb == QLatin1String("get"))
        return key == QLatin1String("ruleType");
    return verb == QLatin1String("action") && actions().contains(key);
}

QStringList RulesManager::settingKeys()
{
    return {QStringLiteral("ruleType")};
}

// The rule type is one of its names; the surface settings are numbers; paths and the other
// actions take any text.
CommandValueKind RulesManager::valueKind(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") && key == QLatin1String("ruleType"))
        return CommandValueKind::choice({QStringLiteral("parentChildDistance"), QStringLiteral("siblings"),
                                         QStringLiteral("siblingsParent"), QStringLiteral("connection"),
                                         QStringLiteral("parentChildRelative"), QStringLiteral("fill")});
    if (verb == QLatin1String("action") && (key == QLatin1String("subdivision") || key == QLatin1String("probeSize")))
        return CommandValueKind::number();
    return CommandValueKind::text();
}

void RulesManager::runAction(const QString& key, const QVariant& value)
{
    const Action action = actions().value(key, nullptr);
    if (action)
        action(this, value);
    else
        qDebug().noquote() << QStringLiteral("modeling: no action \"%1\"").arg(key);
}

// The keys of "action" and the operation each runs.
const QHash<QString, RulesManager::Action>& RulesManager::actions()
{
    static const QHash<QString, Action> table = {
        {QStringLiteral("createRule"), [](RulesManager* m, const QVariant&) { m->createRule(); }},
        {QStringLiteral("applyRule"), [](RulesManager* m, const QVariant&) { m->applyRule(); }},
        {QStringLiteral("editRule"), [](RulesManager* m, const QVariant&) { m->editSelectedRule(); }},
        {QStringLiteral("removeRule"), [](RulesManager* m, const QVariant&) { m->removeRule(); }},
        {QStringLiteral("reloadRule"), [](RulesManager* m, const QVariant&) { m->reloadRule(); }},
        {QStringLiteral("revertRule"), [](RulesManager* m, const QVariant&) { m->revertSelectedRule(); }},
        {QStringLiteral("exportModel"), [](RulesManager* m, const QVariant& v) { m->exportModel(v.toString()); }},
        {QStringLiteral("exportBps"), [](RulesManager* m, const QVariant& v) { m->exportBps(v.toString()); }},
        {QStringLiteral("exportRna"), [](RulesManager* m, const QVariant& v) { m->exportRna(v.toString()); }},
        {QStringLiteral("saveModel"), [](RulesManager* m, const QVariant& v) { m->saveModel(v.toString()); }},
        {QStringLiteral("loadModel"), [](RulesManager* m, const QVariant& v) { m->loadModel(v.toString()); }},
        {QStringLiteral("selectedToUp"), [](RulesManager* m, const QVariant&) { m->selectedToUp(); }},
        {QStringLiteral("setNormal"), [](RulesManager* m, const QVariant&) { m->setNormal(); }},
        {QStringLiteral("setBoundingSphere"), [](RulesManager* m, const QVariant&) { m->setBoundingSphere(); }},
        {QStringLiteral("surface"), [](RulesManager* m, const QVariant&) { m->buildSurface(); }},
        {QStringLiteral("subdivision"), [](RulesManager* m, const QVariant& v) { m->setSubdivision(v.toInt()); }},
        {QStringLiteral("probeSize"), [](RulesManager* m, const QVariant& v) { m->setProbeSize(v.toFloat()); }},
    };
    return table;
}

// ---- surface settings and the molecular surface -----------------------------------------------

void RulesManager::setSubdivision(int value)
{
    // Below the minimum the grid has no inside; above the maximum its volume outgrows memory.
    const int accepted = std::clamp(value, MolecularGrid::minimumSubdivision, MolecularGrid::maximumSubdivision);
    if (accepted != value)
        qWarning().noquote() << QStringLiteral("modeling: subdivision %1 is outside %2..%3; using %4")
                                    .arg(value)
                                    .arg(MolecularGrid::minimumSubdivision)
                                    .arg(MolecularGrid::maximumSubdivision)
                                    .arg(accepted);
    subdivision = accepted;
}

void RulesManager::setProbeSize(float value)
{
    if (std::isfinite(value) && value >= 0.0f) {
        probeSize = value;
        return;
    }
    qWarning().noquote() << QStringLiteral("modeling: probe size %1 is not a length; using 0").arg(double(value));
    probeSize = 0.0f;
}

void RulesManager::buildSurface()
{
    if (!selectedElements || selectedElements->isEmpty())
        return;
    SceneRuleElement* element = selectedElements->first();
    if (element->getType() != SceneRuleElement::proteinInstanceType) {
        qWarning() << "modeling: the surface is built for a protein instance; the first selected element is a model";
        return;
    }
    const int typeId = element->getProteinTypeId();
    const std::vector<int> starts = proteinRenderer->getProteinAtomStart();
    const std::vector<int> counts = proteinRenderer->getProteinAtomCount();
    const std::vector<QVector4D> atoms = proteinRenderer->getProteinAtomPositions();
    const bool knownType = typeId >= 0 && size_t(typeId) < counts.size() && size_t(typeId) < starts.size();
    const qint64 start = knownType ? starts[size_t(typeId)] : -1;
    const qint64 count = knownType ? counts[size_t(typeId)] : 0;
    if (!knownType || count <= 0 || start < 0 || start + count > qint64(atoms.size())) {
        qWarning().noquote() << QStringLiteral("modeling: protein type %1 has no atoms; no surface is built").arg(typeId);
        return;
    }

    const QQuaternion rotation = QQuaternion::fromAxisAndAngle(1.0f, 0.0f, 0.0f, 180.0f) * element->getRotation()
                                 * element->getOrientation();
    std::vector<QVector3D> points;
    points.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        points.push_back(atoms[size_t(start + i)].toVector3D());
    const QVector3D centre = AtomUtils::centerAtoms(points);
    QList<QVector4D> spheres;
    spheres.reserve(int(count));
    for (qint64 i = 0; i < count; ++i)
        spheres.append(QVector4D(rotation.rotatedVector(points[size_t(i)] - centre), atoms[size_t(start + i)].w()));

    MolecularGrid grid(subdivision, probeSize, spheres);
    MolecularSurface surface(grid.getVolume(), 0);
    SurfaceMesh* mesh = surface.extract(grid.getVoxelSize(), grid.getMinimum());
    delete surfaceMesh;
    surfaceMesh = mesh;
    updateBuffersRequest();
}

// ---- actions on the selection -------------------------------------------------------------------

void RulesManager::selectedToUp()
{
    if (selectedElements) {
        for (SceneRuleElement* element : *selectedElements)
            element->setRotation(QQuaternion(), true);
    }
    updateBuffersRequest();
}

void RulesManager::setNormal()
{
    if (!selectedElements || selectedElements->isEmpty())
        return;
    ProteinInstanceSceneElement* selected = getSelectedProtein();
    if (!selected)
        return;
    // The instance's rotation in the renderer becomes the frame of its whole type.
    const QQuaternion typeRotation = selected->getRotation() * selected->getOrientation();
    const int typeId = selected->getProteinTypeId();
    selected->setOrientation(typeRotation, false);
    selected->setRotation(QQuaternion(), true);
    for (ProteinInstanceSceneElement* protein : getProteinsOfType(typeId)) {
        protein->setOrientation(typeRotation, false);
        protein->setRotation(QQuaternion(), false);
    }
    if (SceneRuleElement* reference = getReferenceByType(typeId)) {
        reference->setOrientation(typeRotation, false);
        reference->setRotation(QQuaternion(), true);
    }
    selectedToUp();

    ModelingIngredient* ingredient = library ? library->getIngredient(typeId) : nullptr;
    if (ingredient) {
        ingredient->rotation = typeRotation;
        library->saveLibrary(QString());
    }
}

void RulesManager::setBoundingSphere()
{
    if (!selectedElements || selectedElements->isEmpty())
        return;
    ProteinInstanceSceneElement* selected = getSelectedProtein();
    if (!selected)
        return;
    const int typeId = selected->getProteinTypeId();
    const QVector4D sphere = selected->getCustomBoundingSphere();
    for (ProteinInstanceSceneElement* protein : getProteinsOfType(typeId))
        protein->setCustomBoundingSphere(sphere);
    if (SceneRuleElement* reference = getReferenceByType(typeId))
        reference->setCustomBoundingSphere(sphere);

    ModelingIngredient* ingredient = library ? library->getIngredient(typeId) : nullptr;
    if (ingredient) {
        ingredient->boundingSphere = sphere;
        library->saveLibrary(QString());
    }
}

// ---- edited rules -------------------------------------------------------------------------------

void RulesManager::ruleChangedHandler(ModelingRule* rule)
{
    // A rules window outlives the registration of its rule: once the rule left the manager there
    // is nothing of it to take back or place again.
    if (!rule || !rules.contains(rule)) {
        qDebug() << "modeling: the edited rule is not registered; nothing is re-applied";
        return;
    }
    runGuarded(QStringLiteral("re-applying the edited rule"), [&] {
        {
            UploadPause pause(this);
            revertRule(rule, nullptr, false);
            reapplyRule(rule);
        }
        copyDataToGPU(false);
    });
}

// ---- text model ---------------------------------------------------------------------------------

void RulesManager::saveModel(QString path)
{
    if (!isNamed(path, "saveModel"))
        return;
    QList<SceneRuleElement*> elements = collisionDetection->getElements(SceneRuleElement::proteinInstanceType, nullptr)
                                            .values();
    // By type as the format asks, then by instance index so that equal scenes give equal files.
    std::sort(elements.begin(), elements.end(), [](const SceneRuleElement* a, const SceneRuleElement* b) {
        if (a->getProteinTypeId() != b->getProteinTypeId())
            return a->getProteinTypeId() < b->getProteinTypeId();
        return a->getId() < b->getId();
    });
    QList<TextModelLine> lines;
    for (const SceneRuleElement* element : elements) {
        if (element->isParked())
            continue;
        const QVector3D position = element->getPosition();
        const QQuaternion rotation = proteinRenderer->getProteinInstanceRotation(element->getId());
        // A "nan" or "inf" field reads back as no number: the line would be lost on loading.
        if (!SceneReach::isFinitePose(position, rotation)) {
            qWarning().noquote() << QStringLiteral("modeling: %1: instance %2 of %3 has a pose that is not finite "
                                                   "and is not written")
                                        .arg(path)
                                        .arg(element->getId())
                                        .arg(element->getName());
            continue;
        }
        lines.append({element->getName(), position, rotation, element->getPlacementIndex()});
    }
    const bool saved = FileSaver::save(path, QStringLiteral("the model"), [&](QIODevice& file) {
        TextModelWriter::write(file, proteinRenderer->getMolecularScaling(), lines);
        return true;
    });
    if (saved) {
        changedSinceSave = false;
        unsavedPlacements.clear();
        tellDone(QStringLiteral("Model saved to %1: %2").arg(path, countText(lines.size(), "instance")));
        warnWhenTooLargeToLoad(path, lines.size());
    }
}

// The user learns at saving, while the scene is still there, that Load Model would refuse the file:
// beyond the reader's bounds, or more instances than the memory free here holds by the rule Load
// Model applies.
void RulesManager::warnWhenTooLargeToLoad(const QString& path, int instanceCount) const
{
    const qint64 bytes = QFileInfo(path).size();
    if (bytes > TextModelReader::maxFileBytes || instanceCount > TextModelReader::maxInstanceLines) {
        qWarning().noquote() << QStringLiteral("modeling: %1: the model is saved, but it is more than Load Model reads: "
                                               "%2 instances of at most %5, %3 bytes of at most %4")
                                    .arg(path)
                                    .arg(instanceCount)
                                    .arg(bytes)
                                    .arg(TextModelReader::maxFileBytes)
                                    .arg(TextModelReader::maxInstanceLines);
        return;
    }
    const QString memoryProblem = loadMemoryCheck.problem(instanceCount);
    if (!memoryProblem.isEmpty())
        qWarning().noquote() << QStringLiteral("modeling: %1: the model is saved, but Load Model would refuse it here: %2")
                                    .arg(path, memoryProblem);
}

void RulesManager::setFreeMemoryProbe(LoadMemoryCheck::FreeMemoryProbe probe)
{
    loadMemoryCheck = LoadMemoryCheck(std::move(probe));
}

void RulesManager::loadModel(QString path)
{
    if (!isNamed(path, "loadModel"))
        return;
    QFile file(path);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning().noquote() << QStringLiteral("modeling: cannot read the model %1: %2").arg(path, problem);
        return;
    }
    runGuarded(QStringLiteral("loading the model %1").arg(path), [&] {
        const QString otherDocument = ModelFileKind::describeJsonDocument(file, path);
        if (!otherDocument.isEmpty()) {
            qWarning().noquote() << otherDocument;
            return;
        }
        bool isModelFile = false;
        const QList<TextModelLine> lines = TextModelReader::read(file, path, &isModelFile);
        if (!isModelFile)
            return;
        const int instanceCount = countLibraryInstances(lines);
        // Refused before anything is made: every instance stays in memory while the scene holds it.
        const QString memoryProblem = loadMemoryCheck.problem(instanceCount);
        if (!memoryProblem.isEmpty()) {
            qWarning().noquote() << QStringLiteral("modeling: %1: %2; not loaded").arg(path, memoryProblem);
            return;
        }
        if (instanceCount == 0)
            qWarning().noquote()
                << QStringLiteral("modeling: %1 holds no instance of a library ingredient; the model added is empty")
                       .arg(path);
        auto* model = new SkeletalModel(nullptr, QFileInfo(path).baseName());
        model->setFilePath(path);
        registerElement(model, true, nullptr);
        emit hierarchyPlaceholderRequested(model);
        // Instances read from a file are saved there already.
        const bool changedBefore = changedSinceSave;
        const QSet<const SceneRuleElement*> unsavedBefore = unsavedPlacements;
        addTextModelLines(model, lines, path);
        changedSinceSave = changedBefore;
        unsavedPlacements = unsavedBefore;
        copyDataToGPU(true);
        emit modelLoaded(model);
    });
}

int RulesManager::countLibraryInstances(const QList<TextModelLine>& lines) const
{
    // Lines of one ingredient follow one another in a saved model: its name is looked up once a run.
    int count = 0;
    const QString* lastName = nullptr;
    bool lastKnown = false;
    for (const TextModelLine& line : lines) {
        if (!lastName || line.name != *lastName) {
            lastName = &line.name;
            lastKnown = namesLibraryIngredient(line.name);
        }
        count += lastKnown ? 1 : 0;
    }
    return count;
}

bool RulesManager::namesLibraryIngredient(const QString& name) const
{
    const SceneRuleElement* reference = getReferenceElement(name);
    return reference && library && library->getIngredient(reference->getId());
}

void RulesManager::addTextModelLines(SkeletalModel* model, const QList<TextModelLine>& lines, const QString& path)
{
    const std::vector<int> atomCounts = proteinRenderer->getProteinAtomCount();
    QMap<QString, int> countsByName;
    qint64 atomTotal = 0;
    int unknownNames = 0;
    for (const TextModelLine& line : lines) {
        if (!namesLibraryIngredient(line.name)) {
            ++unknownNames;
            continue;
        }
        SceneRuleElement* reference = getReferenceElement(line.name);
        const int typeId = reference->getProteinTypeId();
        if (typeId >= 0 && size_t(typeId) < atomCounts.size())
            atomTotal += atomCounts[size_t(typeId)];
        ++countsByName[line.name];

        SceneRuleElement* element = reference->clone();
        element->setPosition(line.position, false);
        // The instance takes the written rotation and placement index as they are, so that saving
        // the loaded model writes the file it came from. Going through the element's rotation
        // (the written one times the inverse orientation, times the orientation again in the
        // renderer) would leave rounding in it that the next save writes out.
        proteinRenderer->setProteinInstanceRotation(element->getId(), line.rotation, false);
        element->setPlacementIndex(line.placementIndex);
        registerElement(element, false, model);
        model->addSubelement(element);
    }
    if (unknownNames > 0)
        qWarning().noquote() << QStringLiteral("%1: %2 lines name no ingredient of the library; they are skipped")
                                    .arg(path)
                                    .arg(unknownNames);
    for (auto count = countsByName.begin(); count != countsByName.end(); ++count)
        qDebug().noquote() << count.key() + QStringLiteral(": ") + QString::number(count.value());
    qDebug().noquote() << QStringLiteral(" atoms in file: ") + QString::number(atomTotal);
    warnWhenNotAllDrawnInFull(path, countsByName);
}

// The loaded instances are all kept, saved and selectable, but the renderer's batch storage holds
// only so many drawn with all their atoms: the user learns which file took the scene past it.
void RulesManager::warnWhenNotAllDrawnInFull(const QString& path, const QMap<QString, int>& countsByName) const
{
    const qint64 drawnInFull = proteinRenderer->instancesDrawnInFull();
    const int instanceCount = proteinRenderer->getInstancesCount();
    if (countsByName.isEmpty() || drawnInFull <= 0 || instanceCount <= drawnInFull)
        return;
    QStringList added;
    for (auto count = countsByName.cbegin(); count != countsByName.cend(); ++count)
        added << QStringLiteral("%1 of %2").arg(count.value()).arg(count.key());
    qWarning().noquote() << QStringLiteral("modeling: %1 adds %2: the scene now holds %3 instances, more than the %4 "
                                           "the renderer draws with all their atoms; when all are that near, the "
                                           "farther ones are left out of the picture")
                                .arg(path, added.join(QStringLiteral(", ")))
                                .arg(instanceCount)
                                .arg(drawnInFull);
}

void RulesManager::loadDefaultModels()
{
    for (const QString& path : {QStringLiteral("data/models/model.txt")})
        loadModel(path);
}

void RulesManager::exportTimestampedModel()
{
    if (!QDir().mkpath(exportDirectory)) {
        qWarning().noquote() << QStringLiteral("modeling: cannot create the export folder %1").arg(exportDirectory);
        return;
    }
    const QDir directory(exportDirectory);
    const QString stem = currentTimestamp();
    saveModel(directory.filePath(stem + QStringLiteral("_model.txt")));
    // One file per model, named by the model's id: ids are unique, names need not be.
    for (SkeletalModel* model : models) {
        if (Skeleton* skeleton = model->getSkeleton()) {
            const QString name = QStringLiteral("%1_skeleton_%2.obj").arg(stem).arg(model->getId());
            skeleton->exportObj(directory.filePath(name), proteinRenderer->getMolecularScaling());
        }
    }
}

// ---- point exports, the model export and the rule changes it has not kept yet -------------------

void RulesManager::exportBps(QString path)
{
    if (!isNamed(path, "exportBps"))
        return;
    const QList<QVector3D> positions = getInstancePositions(QStringLiteral("BP"));
    PointFileWriter::write(path, QVector<QVector3D>(positions.begin(), positions.end()));
}

void RulesManager::exportRna(QString path)
{
    if (!isNamed(path, "exportRna"))
        return;
    PointFileWriter::write(path, rnaPoints);
}

void RulesManager::exportModel(QString directory)
{
    if (!isNamed(directory, "exportModel"))
        return;
    const ModelExport written = exportModels(directory, models);
    ruleEdits.noteWritten(written.rules, written.complete);
    if (!written.complete)
        return;
    // A typed line replaces without a question, as the user ordered; the line says what went.
    const QString replaced = written.replaced.isEmpty()
                                 ? QString()
                                 : QStringLiteral("; replaced %1").arg(written.replaced.join(QStringLiteral(", ")));
    tellDone(QStringLiteral("Rules exported to %1: %2 with %3, listed in %4%5")
                 .arg(directory, countText(written.modelFiles, "model document"),
                      countText(written.rules.size(), "rule"),
                      QDir(directory).filePath(ModelExportPlan::sceneFileName()), replaced));
}

QStringList RulesManager::existingExportFiles(QString directory) const
{
    return ModelExportPlan(models).existingIn(directory);
}

void RulesManager::noteRulesRead(const QSet<ModelingRule*>& loaded)
{
    for (ModelingRule* rule : loaded)
        ruleEdits.noteRead(rule);
}

// Only the rules an export writes count: those of the registered models and the models under them.
bool RulesManager::hasUnsavedRuleChanges() const
{
    return !unsavedRuleNames().isEmpty();
}

QStringList RulesManager::unsavedRuleNames() const
{
    QStringList names;
    for (const ModelingRule* rule : ruleEdits.changedAmong(ModelExportPlan(models).rules()))
        names.append(rule->getName());
    return names + ruleEdits.removedNames();
}

void RulesManager::tellDone(const QString& message)
{
    qDebug().noquote() << message;
    emit userMessage(message);
}
