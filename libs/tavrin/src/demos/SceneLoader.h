#pragma once

// Hard-wired demonstration scenes: meshes, fibre skeletons, genome data and molecular data sets
// are loaded, handed to the views and the molecule renderer, and placed by one scene element each.
//   - set-up: the scene graph, views and renderer to fill (not owned)
//   - scenes: body meshes, the cell, one structure, TADs, chromosome territories
//   - data sets: switching the molecule renderer between them; the current one's loader,
//     scaling and hierarchy files
//
// Loaders and elements made here live as long as the process. Every view and the molecule
// renderer must already hold the same scene graph; each scene call connects the views again.

#include "core/MPlugin.h"

#include <QString>
#include <initializer_list>

class CovidLoader;
class HIVLoader;
class MeshView;
class MetaballView;
class MolecularLoader;
class MoleculeRenderer;
class MycoplasmaLoader;
class SceneElement;
class SceneGraph;
class TestLoader;

class SceneLoader : public MPlugin
{
    Q_OBJECT
public:
    explicit SceneLoader(Tavrin* core);

    void setSceneGraphPtr(SceneGraph* graph);
    void setMeshRendererPtr(MeshView* view);
    void setMoleculeRendererPtr(MoleculeRenderer* renderer);
    void setMetaballRendererPtr(MetaballView* view);
    void setTerritoryRendererPtr(MetaballView* view);
    void setTadRendererPtr(MetaballView* view);

    void loadMeshScene();
    void loadVelquorScene();
    // Returns the index of the protein instance it added.
    int loadPDB(QString directory, QString pdbFile, QString elementName, int ingredientType, float offset);
    void loadTads();
    void loadTerritories();
    bool loadSceneFromFile(QString path);

    void switchToHIVDataset();
    void switchToMycoDataset();
    void switchToCovidDataset();
    void switchToBodyDataset();

    int getCurrentMolecularModelId() const;
    MolecularLoader* getCurrentLoader() const;
    float getCurrentScaling() const;
    QString getCurrentHierarchyFile() const;
    QString getCurrentSparsificationHierarchyFile() const;
    CovidLoader* getCovidData() const;
    MycoplasmaLoader* getMycoplasmaData() const;

private:
    bool hasTargets(const char* scene, std::initializer_list<const void*> targets) const;
    void insertAtRoot(SceneElement* element);
    void connectViews(std::initializer_list<QObject*> views);
    void switchMolecularDataset(MolecularLoader* loader, int id, bool customColors);
    static float guardedExtent(float extent, const char* what);

protected:
    SceneGraph* sceneGraph = nullptr;
    MeshView* meshRenderer = nullptr;
    MoleculeRenderer* moleculeRenderer = nullptr;
    MetaballView* metaballRenderer = nullptr;
    MetaballView* territoryRenderer = nullptr;
    MetaballView* tadRenderer = nullptr;
    HIVLoader* hivLoader = nullptr;
    MycoplasmaLoader* mycoplasmaLoader = nullptr;
    CovidLoader* covidLoader = nullptr;
    TestLoader* testLoader = nullptr;
    SceneElement* datasetModel = nullptr;
    // -1 until a scene operation chooses a data set.
    int currentMolecularModelId = -1;
    double hivScaling = 1.0;
    double mycoScaling = 1.0;
    double covidScaling = 1.0;
    double testScaling = 1.0;
};
