#pragma once

// Triangle meshes placed by scene-graph elements.
//   - set-up: meshes, instances, shared vertex and index buffers, storage buffer uploads
//   - instance infos: visibility and cut flags
//   - frames: all meshes in one multi-draw (the mode in use), or each mesh into a frame buffer
//     of its own followed by a composition of the first two
//
// Mesh i is placed by the instance at transform offset i: the constructor gives the offsets 0
// and 1, and every further mesh gets its own index. A frame draws the meshes in order up to the
// first one that has no instance or is not in the shared buffers yet.

#include "core/GLName.h"
#include "core/MViewPlugin.h"

#include <QList>
#include <QMatrix4x4>
#include <QString>
#include <QVector4D>
#include <map>
#include <memory>
#include <vector>

class MeshData;
class QOpenGLBuffer;
class QOpenGLShaderProgram;
class SceneGraph;

class MeshView : public MViewPlugin
{
    Q_OBJECT
public:
    // Needs the core's OpenGL context current, as do all operations below.
    explicit MeshView(Tavrin* core);
    ~MeshView() override;

    void render() override;
    void dumpData(std::ofstream* stream) override;

    void addData(MeshData* mesh);
    void addModelInstance(int id, QMatrix4x4 matrix);
    void createBuffers();
    void finishedLoading();

    void copyMeshInfoBufferToGPU();
    std::vector<QVector4D> getMeshInstanceInfos() const;
    void setVisibilityForMeshes(std::vector<int> keys, float value);
    void resetCut(std::vector<int> keys, bool skipUpload);

    void setClearColor(QVector4D color);
    void setData(MeshData* mesh);
    void setSceneGraph(SceneGraph* graph);

    void renderInOneCall();
    void renderSeparate();
    void composeFinal();

public slots:
    void updateObjectTransforms();

private:
    // Where createBuffers put a mesh's indices.
    struct IndexRange
    {
        int firstIndex = 0;
        int count = 0;
    };

    int drawableMeshCount() const;
    QMatrix4x4 sceneScale() const;
    void uploadTransforms();
    bool bindMeshProgram();
    void bindMeshAttributes(QOpenGLShaderProgram* program);
    void releaseMeshAttributes(QOpenGLShaderProgram* program);
    void bindStorageBuffers();

    MeshData* data = nullptr;
    int renderMode = 1;
    QList<MeshData*> meshes;
    std::unique_ptr<QOpenGLBuffer> vertexBuffer;
    std::unique_ptr<QOpenGLBuffer> indexBuffer;
    QVector4D clearColor;
    std::vector<QString> fboNames;
    SceneGraph* sceneGraph = nullptr;
    std::vector<int> instanceIds;
    std::map<int, int> instanceIndexById;
    std::vector<QMatrix4x4> instanceTransforms;
    std::vector<int> transformOffsets;
    std::vector<QVector4D> instanceInfos;
    GLName transformsBuffer;
    GLName offsetsBuffer;
    GLName idsBuffer;
    GLName infosBuffer;
    // One entry per mesh that the shared buffers hold, in mesh order.
    std::vector<IndexRange> bufferedRanges;
    // What the storage buffers hold since the last upload: a draw never reads past them.
    int uploadedOffsetCount = 0;
    int uploadedTransformCount = 0;
    int uploadedIdCount = 0;
};
