#pragma once

// The world of the demonstration scenes: a fresh core, a scene graph with the mesh view, the
// molecule renderer and three blob views all holding it, a scene loader wired to them, and a
// temporary working directory with a small data directory laid out as the scenes expect:
// two 5-atom structures with the SARS-CoV-2 ingredient list, instance and colour files, cube
// meshes for the body, heart, cell and nucleus, one fibre skeleton (the mitochondria one is
// missing), a TAD file and the territory file of chromosome 1 only.

#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/MeshView.h"
#include "plugins/views/MetaballView.h"
#include "plugins/views/MoleculeRenderer.h"
#include "scene/SceneGraph.h"
#include "demos/SceneLoader.h"
#include "support/CoreGLTest.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QString>
#include <memory>

// The loader with its state opened for assertions.
class OpenSceneLoader : public SceneLoader
{
public:
    using SceneLoader::currentMolecularModelId;
    using SceneLoader::datasetModel;
    using SceneLoader::hivScaling;
    using SceneLoader::SceneLoader;
    using SceneLoader::testLoader;
    using SceneLoader::testScaling;
};

class DemoSceneGLFixture : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        files = std::make_unique<TemporaryWorkingDirectory>();
        writeDataDirectory();
        graph = std::make_unique<SceneGraph>(core.get());
        meshView = std::make_unique<MeshView>(core.get());
        effects = std::make_unique<ScreenSpaceEffects>(core.get());
        molecules = std::make_unique<MoleculeRenderer>(core.get());
        fibres = std::make_unique<MetaballView>(core.get());
        territories = std::make_unique<MetaballView>(core.get());
        tads = std::make_unique<MetaballView>(core.get());
        meshView->setSceneGraph(graph.get());
        molecules->setSceneGraph(graph.get());
        molecules->setEffects(effects.get());
        molecules->createGPUBuffers();
        for (MetaballView* view : {fibres.get(), territories.get(), tads.get()})
            view->setSceneGraph(graph.get());
        loader = std::make_unique<OpenSceneLoader>(core.get());
        loader->setSceneGraphPtr(graph.get());
        loader->setMeshRendererPtr(meshView.get());
        loader->setMoleculeRendererPtr(molecules.get());
        loader->setMetaballRendererPtr(fibres.get());
        loader->setTerritoryRendererPtr(territories.get());
        loader->setTadRendererPtr(tads.get());
    }

    void TearDown() override
    {
        loader.reset();
        tads.reset();
        territories.reset();
        fibres.reset();
        molecules.reset();
        effects.reset();
        meshView.reset();
        graph.reset();
        files.reset();
    }

    static QByteArray fiveAtoms(float offset)
    {
        QByteArray text;
        const char* const elements[] = {" C", " N", " O", " C", " S"};
        for (int atom = 0; atom < 5; ++atom)
            text += TestFiles::pdbAtomLine(atom + 1, atom + 1, QVector3D(offset + float(atom), 2.0f * float(atom), -float(atom)),
                             elements[atom]);
        return text;
    }

    // An axis-aligned cube of the given edge around the given centre, as 12 triangles.
    static QByteArray cube(float edge, QVector3D centre)
    {
        QByteArray text;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D offset((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                                   (corner & 4) ? 0.5f : -0.5f);
            const QVector3D v = centre + offset * edge;
            text += QString::asprintf("v %g %g %g\n", double(v.x()), double(v.y()), double(v.z())).toLatin1();
        }
        text += "f 1 2 4\nf 1 4 3\nf 5 7 8\nf 5 8 6\nf 1 5 6\nf 1 6 2\n"
                "f 3 4 8\nf 3 8 7\nf 1 3 7\nf 1 7 5\nf 2 6 8\nf 2 8 4\n";
        return text;
    }

    void writeDataDirectory()
    {
        files->write("data/objs/body.obj", cube(2.0f, QVector3D(1, 0, 0)));
        files->write("data/objs/heart.obj", cube(0.5f, QVector3D()));
        files->write("data/velquor/cell06/mesh/cell.obj", cube(cellWidth, QVector3D()));
        files->write("data/velquor/cell06/mesh/nucleus.obj", cube(1.0f, QVector3D()));
        files->write("data/velquor/cell06/tub_seg_skeleton.vtk",
                     "POINTS 3 float\n512 512 0\n768 512 0\n1024 512 0\nLINES 1 4\n3 0 1 2\n");
        files->write("data/velquor/Covid/ntd.pdb", fiveAtoms(0));
        files->write("data/velquor/Covid/e.pdb", fiveAtoms(10));
        files->write("data/velquor/Covid/covid-ingredient-pdbs.txt", "ntd,ntd\ne,e.pdb\n");
        files->write("data/velquor/Covid/covid-ingredient-colors.txt", "(1,0,0)\n(0,1,0)\n");
        // Protein positions are in the loader's units; 10 apart on x.
        files->write("data/velquor/Covid/SARS-CoV-2.txt", "NTD -5 0 0 0 0 0 1\nE 5 0 0 0 0 0 1\n");
        files->write("data/velquor/pdbs-all/single.pdb", fiveAtoms(3));
        files->write("data/tad/human_tads.txt", "2 0 100 10000 0 0 0 10000 0\n5 0 100 0 0 0 10000 10000 10000\n");
        files->write("data/chromosome/genome.chr1.cs.gss",
                     "<chromosome>\n<ens-chr>1</ens-chr>\nx\ny\n<lt>2</lt>\n<p>10000 0 30000>\n<p>0 0 -10000>\n");
    }

    static constexpr float cellWidth = 4.0f;

    std::unique_ptr<TemporaryWorkingDirectory> files;
    std::unique_ptr<SceneGraph> graph;
    std::unique_ptr<MeshView> meshView;
    std::unique_ptr<ScreenSpaceEffects> effects;
    std::unique_ptr<MoleculeRenderer> molecules;
    std::unique_ptr<MetaballView> fibres;
    std::unique_ptr<MetaballView> territories;
    std::unique_ptr<MetaballView> tads;
    std::unique_ptr<OpenSceneLoader> loader;
};
