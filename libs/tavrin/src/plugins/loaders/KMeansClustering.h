#pragma once

// K-means on the graphics card: reduces the atom spheres of one structure to k proxy spheres in
// a fixed number of iterations of an assignment pass and an update pass.
//   - the assignment pass finds each point's nearest centroid through a grid over the centroids
//     (filed into their cells by passes of their own before it), with the distance and tie rule
//     of a scan over every centroid; the few searches that would take too many steps end in a
//     plain scan;
//   - the update pass sums each centroid's members in point order: they are gathered into one
//     run of a list by a prefix sum and a scatter and put in order there or, for clusters too
//     large for that, taken from a stable merge sort of all points on the centroid they chose;
// so the centroids are those of the plain scan, bit for bit, without its cost of n times k.
// Passes that only odd inputs need are dispatched indirectly, with sizes the passes before them
// write: zero work groups when they have nothing to do.
// Needs the core object's context current on the calling thread, at construction, for every call
// and at destruction.

#include "core/GLName.h"

#include <QOpenGLFunctions_4_3_Core>
#include <QString>
#include <QVector3D>
#include <QVector4D>
#include <functional>
#include <utility>
#include <vector>

class QOpenGLShader;
class QOpenGLShaderProgram;
class Tavrin;

class KMeansClustering
{
public:
    explicit KMeansClustering(Tavrin* core);
    ~KMeansClustering();
    KMeansClustering(const KMeansClustering&) = delete;
    KMeansClustering& operator=(const KMeansClustering&) = delete;

    // The k centroids in centroid order, each with w = 1 (a centroid that no point chose keeps
    // its seed); empty for no points, k below 1, too many points for one dispatch or when a
    // program did not link.
    std::vector<QVector4D> cluster(std::vector<QVector4D> points, int k);

private:
    // The uniform grid the centroids are filed in, over the points' bounding box.
    struct Grid
    {
        QVector3D origin;
        float cellSize = 1.0f;
        int cellCounts[3] = {1, 1, 1};
        // What a search bound loses before it may end a search, in the grid's units.
        float searchMargin = 0.0f;

        int cellCount() const { return cellCounts[0] * cellCounts[1] * cellCounts[2]; }
    };
    using Bindings = std::vector<std::pair<GLuint, GLuint>>;

    QOpenGLShaderProgram* buildProgram(const QString& file, QOpenGLShader*& shader);
    bool programsLinked() const;
    std::vector<QVector4D> pickSeeds(const std::vector<QVector4D>& points, int k) const;
    static Grid gridOver(const std::vector<QVector4D>& points, int k);
    static double chooseCellSize(const double extents[3], int k);
    void upload(const std::vector<QVector4D>& points, const std::vector<QVector4D>& seeds, int cellCount);
    void fileCentroidsInCells(const Grid& grid, int k);
    void assignPoints(const Grid& grid, int pointCount, int k);
    GLuint gatherMembers(int pointCount, int k);
    void moveCentroids(GLuint sortedMembers, int pointCount, int k);
    void sumCounts(GLuint counts, GLuint starts, int count, const std::function<void()>& sizeDispatches);
    void scatter(GLuint keys, GLuint ranks, GLuint starts, GLuint list, int count);
    void bindBuffers(const Bindings& bindings);
    void runPass(QOpenGLShaderProgram* program, const Bindings& bindings, int invocations,
                 const std::function<void()>& setUniforms);
    void runIndirectPass(QOpenGLShaderProgram* program, const Bindings& bindings, GLuint dispatchBuffer,
                         GLintptr offset, const std::function<void()>& setUniforms);
    void setGridUniforms(QOpenGLShaderProgram* program, const Grid& grid);
    void clearCounts(GLuint buffer);
    std::vector<QVector4D> readCentroids(int k);

    Tavrin* core = nullptr;
    QOpenGLShaderProgram* findCentroidProgram = nullptr;
    QOpenGLShader* findCentroidShader = nullptr;
    QOpenGLShaderProgram* updateCentroidProgram = nullptr;
    QOpenGLShader* updateCentroidShader = nullptr;
    GLName pointBuffer;
    GLName centroidBuffer;
    GLName membershipBuffer;

    // The passes that file the centroids in cells, finish searches that ran out of steps and
    // gather members, and their buffers.
    QOpenGLShaderProgram* binCentroidsProgram = nullptr;
    QOpenGLShader* binCentroidsShader = nullptr;
    QOpenGLShaderProgram* prefixSumProgram = nullptr;
    QOpenGLShader* prefixSumShader = nullptr;
    QOpenGLShaderProgram* scatterProgram = nullptr;
    QOpenGLShader* scatterShader = nullptr;
    QOpenGLShaderProgram* scanCentroidsProgram = nullptr;
    QOpenGLShader* scanCentroidsShader = nullptr;
    QOpenGLShaderProgram* sortMembersProgram = nullptr;
    QOpenGLShader* sortMembersShader = nullptr;
    GLName centroidCellBuffer;
    GLName centroidRankBuffer;
    GLName cellCountBuffer;
    GLName cellStartBuffer;
    GLName cellEntryBuffer;
    GLName searchDistanceBuffer;
    // The points whose grid search ran out of steps, after a header that is the scan's dispatch size.
    GLName pendingBuffer;
    GLName memberCountBuffer;
    GLName memberRankBuffer;
    GLName memberStartBuffer;
    GLName memberListBuffer;
    // The dispatch sizes of the merge sort and of the update pass's further chunks.
    GLName dispatchBuffer;
    GLName sortedMemberBuffer;
    GLName sortScratchBuffer;
    GLName partialSumBuffer;
};
