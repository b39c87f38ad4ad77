// Demonstration scenes.
//   - set-up
//   - scenes: meshes, cell, single structure, TADs, territories
//   - data sets: switching, current loader, scaling and hierarchy files
//   - helpers
#include "demos/SceneLoader.h"

#include "data/FiberData.h"
#include "data/MeshData.h"
#include "demos/TestLoader.h"
#include "plugins/loaders/CovidLoader.h"
#include "plugins/loaders/FiberLoader.h"
#include "plugins/loaders/GenomeLoader.h"
#include "plugins/loaders/HIVLoader.h"
#include "plugins/loaders/MeshLoader.h"
#include "plugins/loaders/MicrotubulesAssembler.h"
#include "plugins/loaders/MycoplasmaLoader.h"
#include "plugins/loaders/PDBLoader2.h"
#include "plugins/views/MeshView.h"
#include "plugins/views/MetaballView.h"
#include "plugins/views/MoleculeRenderer.h"
#include "scene/FiberModel.h"
#include "scene/Group.h"
#include "scene/MeshModel.h"
#include "scene/MolecularModel.h"
#include "scene/SceneGraph.h"

#include <QDebug>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QVector3D>
#include <cmath>
#include <memory>

namespace {

// Base folder for the cell scene's meshes, skeletons and molecule data, and for the hierarchy
// files below.
const QString velquorFolder = QStringLiteral("data/velquor");

// Values held in currentMolecularModelId. MeshesDataSet has only a hierarchy file, so the loader
// and scaling getters fall to their defaults for it.
enum DataSet { HivDataSet = 0, MycoplasmaDataSet = 1, CovidDataSet = 2, BodyDataSet = 3, MeshesDataSet = 4 };

QVector3D uniform(double scale)
{
    return QVector3D(float(scale), float(scale), float(scale));
}

// The six bounds are accepted by the mesh loader and not used.
MeshData* loadMesh(MeshLoader& loader, const QString& path)
{
    return loader.load(path, -1, 1, -1, 1, -1, 1);
}

} // namespace

// The scene graph and views arrive later through the setters; each scene loader checks the ones it
// uses with hasTargets before touching them.
SceneLoader::SceneLoader(Tavrin* core)
    : MPlugin(core)
{
}

// ---------------------------------------------------------------------------------------------
// Set-up

void SceneLoader::setSceneGraphPtr(SceneGraph* graph)
{
    sceneGraph = graph;
}

void SceneLoader::setMeshRendererPtr(MeshView* view)
{
    meshRenderer = view;
}

void SceneLoader::setMoleculeRendererPtr(MoleculeRenderer* renderer)
{
    moleculeRenderer = renderer;
}

void SceneLoader::setMetaballRendererPtr(MetaballView* view)
{
    metaballRenderer = view;
}

void SceneLoader::setTerritoryRendererPtr(MetaballView* view)
{
    territoryRenderer = view;
}

void SceneLoader::setTadRendererPtr(MetaballView* view)
{
    tadRenderer = view;
}

// ---------------------------------------------------------------------------------------------
// Scenes

void SceneLoader::loadMeshScene()
{
    // The molecule and metaball views are required as well, since this scene sets the molecular
    // scaling and connects both views to the scene graph.
    if (!hasTargets("mesh scene", {sceneGraph, meshRenderer, moleculeRenderer, metaballRenderer}))
        return;
    MeshLoader meshLoader(core);
    meshRenderer->addData(loadMesh(meshLoader, "data/objs/body.obj"));
    auto* body = new MeshModel("body", QVector3D(0.05f, 0, 0), QQuaternion::fromEulerAngles(0, 180, 0), uniform(0.1));
    insertAtRoot(body);
    // Instances start with an identity matrix; the model's transform reaches the view through
    // updateObjectTransforms.
    meshRenderer->addModelInstance(int(body->getGlobalID()), QMatrix4x4());

    meshRenderer->addData(loadMesh(meshLoader, "data/objs/heart.obj"));
    auto* heart =
        new MeshModel("heart", QVector3D(0, 0.64f, 0), QQuaternion::fromEulerAngles(0, 90, 0), uniform(0.002));
    // A child of the body, so it follows the body's transform.
    sceneGraph->insert(heart, body);
    meshRenderer->addModelInstance(int(heart->getGlobalID()), QMatrix4x4());

    // Buffers are made once, after both meshes are added.
    meshRenderer->createBuffers();
    moleculeRenderer->setMolecularScaling(0.25f);
    // The views are connected only after the inserts, so switchToBodyDataset calls
    // updateObjectTransforms on the mesh view directly.
    connectViews({meshRenderer, moleculeRenderer, metaballRenderer});
    meshRenderer->finishedLoading();
    moleculeRenderer->finishedLoading();
    // Makes the body set current, so getCurrentLoader now returns testLoader and getCurrentScaling
    // returns testScaling.
    switchToBodyDataset();
}

void SceneLoader::loadVelquorScene()
{
    if (!hasTargets("cell scene", {sceneGraph, meshRenderer, moleculeRenderer, metaballRenderer}))
        return;
    MeshLoader meshLoader(core);
    MeshData* cell = loadMesh(meshLoader, velquorFolder + "/cell06/mesh/cell.obj");
    MeshData* nucleus = loadMesh(meshLoader, velquorFolder + "/cell06/mesh/nucleus.obj");
    meshRenderer->addData(cell);
    meshRenderer->addData(nucleus);
    // Both meshes are added before the buffers are made, as in the mesh scene.
    meshRenderer->createBuffers();

    // The mitochondria skeleton is read but not shown; only the microtubules are kept, for the
    // assembler.
    FiberLoader fiberLoader(core);
    // Owned here and freed when this function returns.
    const std::unique_ptr<FiberData> mitochondria(
        fiberLoader.load(velquorFolder + "/cell06/mito_seg_skeleton.vtk", QVector3D(0.3f, 0.5f, 1.0f), 0.01));
    // Not freed here; the pointer is handed to the assembler below.
    FiberData* microtubules =
        fiberLoader.load(velquorFolder + "/cell06/tub_seg_skeleton.vtk", QVector3D(1.0f, 0.8f, 0.3f), 0.0015);

    hivLoader = new HIVLoader(core);
    mycoplasmaLoader = new MycoplasmaLoader(core);
    auto* covid = new CovidLoader(core);
    // Only the COVID data is loaded and uploaded here; the other loaders are uploaded when a
    // switch selects them.
    covid->loadCovid(velquorFolder);
    covid->uploadData(moleculeRenderer, false);
    covidLoader = covid;
    // The COVID set is current, so getCurrentScaling below returns covidScaling.
    currentMolecularModelId = CovidDataSet;
    testLoader = new TestLoader(core);

    // Real sizes against the cell mesh's width and the molecules' half extent.
    const double sizeFactor = 1e5;
    // membraneScale is 0.3 / width and nucleusScale is 0.12 / width; a cell 2 wide gives 0.15 and
    // 0.06.
    const float cellWidth = guardedExtent(cell ? cell->getBoundingBoxSize().x() : 0.0f, "cell mesh width");
    const float membraneScale = 3e-6f * float(sizeFactor) * (1.0f / cellWidth);
    const float nucleusScale = float(120e-9 * sizeFactor * 10) * (1.0f / cellWidth);
    // Read after the COVID upload, so it measures those molecules.
    const float halfExtent = guardedExtent(moleculeRenderer->getBoundingBoxSize() / 2.0f, "molecules' half extent");
    // A half extent of 200 gives 0.12 / 200 = 0.0006 for HIV, mycoplasma and COVID, and 6e-7 for
    // the test set.
    hivScaling = 0.12 * (1.0 / halfExtent);
    mycoScaling = hivScaling;
    covidScaling = hivScaling;
    testScaling = hivScaling * 0.001;

    moleculeRenderer->setMolecularScaling(getCurrentScaling());
    moleculeRenderer->setUseCustomColors(true);

    // Given the same scale as the HIV model.
    auto* assembler = new MicrotubulesAssembler(velquorFolder, core);
    assembler->setFiberData(microtubules);
    assembler->setScale(float(hivScaling));

    insertAtRoot(new MeshModel("Cell Membrane", QVector3D(0.404f, 0, 0), QQuaternion(), uniform(membraneScale)));
    insertAtRoot(new MeshModel("HIV-sized nucleus", QVector3D(-0.39f, 0, 0), QQuaternion(), uniform(nucleusScale)));
    auto* hiv = new MolecularModel("HIV", QVector3D(-0.05f, 0, 0), QQuaternion(), uniform(hivScaling));
    insertAtRoot(hiv);
    moleculeRenderer->addModelInstance(int(hiv->getGlobalID()), hiv->getTransformationMatrix());
    // The model whose scale switchMolecularDataset rewrites on every data set switch.
    datasetModel = hiv;
    for (const char* name : {"Mitochondria Fiber", "Microtubules Fiber"}) {
        // Both fibre models share the membrane's position and use the mycoplasma scaling.
        auto* fibers = new FiberModel(name, QVector3D(0.404f, 0, 0), QQuaternion(), uniform(mycoScaling));
        insertAtRoot(fibers);
        metaballRenderer->addModelInstance(int(fibers->getGlobalID()), fibers->getTransformationMatrix());
    }

    connectViews({meshRenderer, moleculeRenderer, metaballRenderer});
    meshRenderer->finishedLoading();
    moleculeRenderer->finishedLoading();
}

int SceneLoader::loadPDB(QString directory, QString pdbFile, QString elementName, int ingredientType, float offset)
{
    if (!hasTargets("single structure", {sceneGraph, moleculeRenderer}))
        return -1;
    auto loader = std::make_unique<PDBLoader2>(core);
    loader->load(directory, pdbFile);
    loader->setIngredientType(0, ingredientType);
    loader->setOffset(0, offset);
    loader->uploadData(moleculeRenderer, false);
    // A fixed scaling, not one of the per-data-set ones.
    moleculeRenderer->setMolecularScaling(0.0003f);

    auto* model = new MolecularModel(elementName.toStdString(), QVector3D(-0.05f, 0, 0), QQuaternion(), uniform(1));
    insertAtRoot(model);
    moleculeRenderer->addModelInstance(int(model->getGlobalID()), model->getTransformationMatrix());
    // The mesh view is optional here; only the graph and the molecule view are required.
    if (meshRenderer)
        meshRenderer->finishedLoading();
    moleculeRenderer->finishedLoading();
    // Index of the last protein instance: three positions give 2, and none gives -1, the same
    // value as the early return.
    return int(moleculeRenderer->getProteinInstancePositions().size()) - 1;
}

// A data set that did not load gets its element but no blob instance: the view pairs its k-th
// data set with its k-th instance, so an instance without data would shift all later ones.
void SceneLoader::loadTads()
{
    if (!hasTargets("TADs", {sceneGraph, tadRenderer}))
        return;
    GenomeLoader genomeLoader(core);
    FiberData* tads = genomeLoader.loadTads("data/tad/human_tads.txt", 0.05);
    auto* model = new FiberModel("Tads", QVector3D(), QQuaternion(), uniform(1));
    insertAtRoot(model);
    if (tads) {
        tadRenderer->addDataWithColors(tads);
        tadRenderer->addModelInstance(int(model->getGlobalID()), model->getTransformationMatrix());
    } else {
        qWarning() << "SceneLoader: no TAD data; \"Tads\" is not drawn";
    }
    connectViews({tadRenderer});
}

void SceneLoader::loadTerritories()
{
    if (!hasTargets("chromosome territories", {sceneGraph, territoryRenderer}))
        return;
    GenomeLoader genomeLoader(core);
    // One file per chromosome number, 1 to 45, each with a model inserted whether or not it loads.
    for (int chromosome = 1; chromosome <= 45; ++chromosome) {
        const QString name = "Territory" + QString::number(chromosome);
        FiberData* territory =
            genomeLoader.loadTerritory("data/chromosome/genome.chr" + QString::number(chromosome) + ".cs.gss", 0.1);
        auto* model = new FiberModel(name.toStdString(), QVector3D(), QQuaternion(), uniform(1));
        insertAtRoot(model);
        // As with the TADs, a missing territory keeps its element but adds no data or instance, so
        // the k-th data set stays paired with the k-th instance.
        if (!territory) {
            qWarning() << "SceneLoader: no data for" << name << "; it is not drawn";
            continue;
        }
        territoryRenderer->addDataWithColors(territory);
        territoryRenderer->addModelInstance(int(model->getGlobalID()), model->getTransformationMatrix());
    }
    // Connected even when no territory loaded.
    connectViews({territoryRenderer});
}

bool SceneLoader::loadSceneFromFile(QString)
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Data sets

void SceneLoader::switchToHIVDataset()
{
    // hivLoader stays null until the cell scene runs; switchMolecularDataset then warns and
    // changes nothing.
    switchMolecularDataset(hivLoader, HivDataSet, false);
}

void SceneLoader::switchToMycoDataset()
{
    switchMolecularDataset(mycoplasmaLoader, MycoplasmaDataSet, false);
}

void SceneLoader::switchToCovidDataset()
{
    // Only the COVID set switches custom colours on.
    switchMolecularDataset(covidLoader, CovidDataSet, true);
}

void SceneLoader::switchToBodyDataset()
{
    if (!hasTargets("body data set", {meshRenderer}))
        return;
    // Only the mesh view is refreshed; nothing is uploaded to the molecule view.
    meshRenderer->updateObjectTransforms();
    meshRenderer->finishedLoading();
    currentMolecularModelId = BodyDataSet;
}

void SceneLoader::switchMolecularDataset(MolecularLoader* loader, int id, bool customColors)
{
    // datasetModel is set only by the cell scene, so every molecular switch needs that scene
    // first.
    if (!loader || !datasetModel || !moleculeRenderer) {
        qWarning() << "SceneLoader: data set" << id << "needs the cell scene; nothing switched";
        return;
    }
    loader->uploadData(moleculeRenderer, true);
    // The id is set before the scaling is read, because getCurrentScaling picks its value by the
    // id.
    currentMolecularModelId = id;
    const float scaling = getCurrentScaling();
    moleculeRenderer->setMolecularScaling(scaling);
    // The model's scale is kept equal to the renderer's scaling, and updateObjectTransforms then
    // pushes the new matrix.
    datasetModel->setScale(QVector3D(scaling, scaling, scaling));
    moleculeRenderer->updateObjectTransforms();
    moleculeRenderer->setUseCustomColors(customColors);
    moleculeRenderer->finishedLoading();
}

int SceneLoader::getCurrentMolecularModelId() const
{
    return currentMolecularModelId;
}

MolecularLoader* SceneLoader::getCurrentLoader() const
{
    switch (currentMolecularModelId) {
    case HivDataSet:
        return hivLoader;
    case MycoplasmaDataSet:
        return mycoplasmaLoader;
    case CovidDataSet:
        return covidLoader;
    case BodyDataSet:
        return testLoader;
    // MeshesDataSet and any other id have no loader.
    default:
        return nullptr;
    }
}

float SceneLoader::getCurrentScaling() const
{
    switch (currentMolecularModelId) {
    case HivDataSet:
        return float(hivScaling);
    case MycoplasmaDataSet:
        return float(mycoScaling);
    case CovidDataSet:
        return float(covidScaling);
    case BodyDataSet:
        return float(testScaling);
    default:
        // Ids with no scaling of their own, MeshesDataSet included, draw at 1.
        return 1.0f;
    }
}

QString SceneLoader::getCurrentHierarchyFile() const
{
    switch (currentMolecularModelId) {
    case HivDataSet:
        return velquorFolder + "/hiv-hierarchy.json";
    case MycoplasmaDataSet:
        return velquorFolder + "/mycoplasma-hierarchy-better-names.json";
    case CovidDataSet:
        return velquorFolder + "/Covid/covid-hierarchy.json";
    case BodyDataSet:
        return velquorFolder + "/testdata/testdata-hierarchy.json";
    case MeshesDataSet:
        return velquorFolder + "/objs/meshes-hierarchy.json";
    default:
        return QString();
    }
}

QString SceneLoader::getCurrentSparsificationHierarchyFile() const
{
    switch (currentMolecularModelId) {
    case HivDataSet:
        return velquorFolder + "/hiv-sparsification-hierarchy.json";
    case CovidDataSet:
        return velquorFolder + "/Covid/covid-sparsification-hierarchy.json";
    case BodyDataSet:
        return velquorFolder + "/testdata/testdata-sparsification-hierarchy.json";
    // Mycoplasma and the mesh set have no sparsification file; an empty string says so.
    default:
        return QString();
    }
}

CovidLoader* SceneLoader::getCovidData() const
{
    return covidLoader;
}

MycoplasmaLoader* SceneLoader::getMycoplasmaData() const
{
    return mycoplasmaLoader;
}

// ---------------------------------------------------------------------------------------------
// Helpers

bool SceneLoader::hasTargets(const char* scene, std::initializer_list<const void*> targets) const
{
    // Pointers of different types are checked in one list as const void*. The first null stops the
    // check with a warning, and an empty list passes.
    for (const void* target : targets) {
        if (!target) {
            qWarning() << "SceneLoader:" << scene << "needs its scene graph, views and renderer set; nothing loaded";
            return false;
        }
    }
    return true;
}

void SceneLoader::insertAtRoot(SceneElement* element)
{
    // Needs sceneGraph to be set; each caller has passed it through hasTargets first.
    sceneGraph->insert(element, sceneGraph->getRoot());
}

void SceneLoader::connectViews(std::initializer_list<QObject*> views)
{
    for (QObject* view : views)
        connect(sceneGraph, SIGNAL(sceneGraphChanged()), view, SLOT(updateObjectTransforms()));
}

// A missing cell mesh has width 0 and an empty renderer extent 0: scaling by their inverse would
// put infinities into every transform.
float SceneLoader::guardedExtent(float extent, const char* what)
{
    // NaN, infinity, 0 and negatives all give 1; a value such as 2.5 is returned as is.
    if (std::isfinite(extent) && extent > 0.0f)
        return extent;
    qWarning() << "SceneLoader:" << what << "is" << extent << "; scaling with 1 instead";
    return 1.0f;
}
