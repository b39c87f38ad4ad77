// K-means on the graphics card.
//   - construction: the programs and the buffers
//   - cluster: seeding, upload, the iterations and the read-back
//   - the grid: its cells chosen from the points, the centroids filed in them
//   - the passes and their buffers

#include "plugins/loaders/KMeansClustering.h"

#include "core/Tavrin.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const int iterationCount = 5;
const int workGroupSize = 64;
// The smallest maximum work-group count that OpenGL 4.3 guarantees in x.
const int maxWorkGroups = 65535;
// Every pass reads what the pass before wrote, counts and dispatch sizes included, and counts
// are cleared by buffer commands between passes.
const GLbitfield betweenPasses = GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT;

// Buffer bindings shared by the passes; 0 to 2 are the points, centroids and membership.
const GLuint pointBinding = 0;
const GLuint centroidBinding = 1;
const GLuint membershipBinding = 2;

// A search bound is trusted only after it is shrunk by this share of itself and by this share of
// the grid's coordinates: far more than the rounding of a single-precision distance, or of a
// centroid on a cell face filed into the cell beyond.
const double boundCoordinateMargin = 1e-5;
// The cell size starts from about one cubic cell per centroid over the bounding box; a flat or
// thin set gets larger cells until there are at most this many per centroid.
const double maxCellsPerCentroid = 2.0;
const int cellSizeAttempts = 16;
const double minimumRelativeCellSize = 1e-6;
const double minimumCellSize = 1e-30;
// The driver may end an invocation's loops after 65535 iterations in all (llvmpipe does, for the
// lanes that run together), so the plain scan of searches that ran out of steps takes this many
// centroids per dispatch, and the update pass this many members of a centroid; it puts runs of
// up to this many members in order itself (by insertion, about half their square in steps).
const int scanChunkLength = 32768;
const int sumChunkLength = 16384;
const int localSortLimit = 64;
// The pending list's header: the scan's dispatch size (x, y, z) and the number of points.
const GLuint emptyPendingHeader[4] = {0, 1, 1, 0};
const GLintptr sortDispatchOffset = 0;
const GLintptr chunkDispatchOffset = 3 * sizeof(GLuint);

int chunksFor(int length, int chunkLength)
{
    return (length + chunkLength - 1) / chunkLength;
}

int workGroupsFor(int invocations)
{
    return (invocations + workGroupSize - 1) / workGroupSize;
}

bool isFinite(const QVector4D& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
}

double cellsAlong(double extent, double cellSize)
{
    return std::floor(extent / cellSize) + 1.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

KMeansClustering::KMeansClustering(Tavrin* core)
    : core(core)
{
    findCentroidProgram = buildProgram("rendering/quenzel/kmeansfindcentroid.compute", findCentroidShader);
    updateCentroidProgram = buildProgram("rendering/quenzel/kmeansupdatecentroid.compute", updateCentroidShader);
    binCentroidsProgram = buildProgram("rendering/quenzel/kmeansbincentroids.compute", binCentroidsShader);
    prefixSumProgram = buildProgram("rendering/quenzel/kmeansprefixsum.compute", prefixSumShader);
    scatterProgram = buildProgram("rendering/quenzel/kmeansscatter.compute", scatterShader);
    scanCentroidsProgram = buildProgram("rendering/quenzel/kmeansscancentroids.compute", scanCentroidsShader);
    sortMembersProgram = buildProgram("rendering/quenzel/kmeanssortmembers.compute", sortMembersShader);
    for (GLName* buffer :
         {&pointBuffer, &centroidBuffer, &membershipBuffer, &centroidCellBuffer, &centroidRankBuffer, &cellCountBuffer,
          &cellStartBuffer, &cellEntryBuffer, &searchDistanceBuffer, &pendingBuffer, &memberCountBuffer,
          &memberRankBuffer, &memberStartBuffer, &memberListBuffer, &dispatchBuffer, &sortedMemberBuffer,
          &sortScratchBuffer, &partialSumBuffer})
        *buffer = GLName(GLName::Kind::Buffer);
}

// Each shader is a child of its program and goes with it.
KMeansClustering::~KMeansClustering()
{
    for (QOpenGLShaderProgram* program :
         {findCentroidProgram, updateCentroidProgram, binCentroidsProgram, prefixSumProgram, scatterProgram,
          scanCentroidsProgram, sortMembersProgram})
        delete program;
}

QOpenGLShaderProgram* KMeansClustering::buildProgram(const QString& file, QOpenGLShader*& shader)
{
    const QString path = core->getShaderPath() + file;
    QByteArray source;
    QFile sourceFile(path);
    if (sourceFile.open(QIODevice::ReadOnly)) {
        source = sourceFile.readAll();
        sourceFile.close();
    } else {
        qWarning().noquote() << "Cannot read compute shader " + path + ": " + sourceFile.errorString();
    }
    auto* program = new QOpenGLShaderProgram();
    shader = new QOpenGLShader(QOpenGLShader::Compute, program);
    if (!shader->compileSourceCode(source))
        qWarning().noquote() << "compile error in compute stage of " + path + ": " + shader->log();
    program->addShader(shader);
    if (!program->link())
        qWarning().noquote() << "link error of " + path + ": " + program->log();
    return program;
}

bool KMeansClustering::programsLinked() const
{
    for (const QOpenGLShaderProgram* program :
         {findCentroidProgram, updateCentroidProgram, binCentroidsProgram, prefixSumProgram, scatterProgram,
          scanCentroidsProgram, sortMembersProgram})
        if (!program->isLinked())
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clustering
// ---------------------------------------------------------------------------------------------

std::vector<QVector4D> KMeansClustering::cluster(std::vector<QVector4D> points, int k)
{
    if (points.empty() || k < 1)
        return {};
    if (!programsLinked()) {
        qWarning() << "k-means clustering skipped: its compute programs are not linked";
        return {};
    }
    if (points.size() > size_t(maxWorkGroups) * workGroupSize || workGroupsFor(k) > maxWorkGroups) {
        qWarning().noquote() << QString("k-means clustering of %1 points into %2 clusters exceeds one dispatch")
                                    .arg(points.size())
                                    .arg(k);
        return {};
    }
    const int pointCount = int(points.size());
    const Grid grid = gridOver(points, k);
    upload(points, pickSeeds(points, k), grid.cellCount());
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    for (int iteration = 0; iteration < iterationCount; ++iteration) {
        fileCentroidsInCells(grid, k);
        assignPoints(grid, pointCount, k);
        moveCentroids(gatherMembers(pointCount, k), pointCount, k);
    }
    gl->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    return readCentroids(k);
}

// Evenly spaced points seed the clusters; when k does not fit the spacing the rest are drawn
// from the C library's generator.
std::vector<QVector4D> KMeansClustering::pickSeeds(const std::vector<QVector4D>& points, int k) const
{
    const size_t pointCount = points.size();
    const size_t stride = size_t(std::ceil(float(pointCount) / float(k)));
    std::vector<QVector4D> seeds;
    seeds.reserve(size_t(k));
    for (size_t index = 0; index < size_t(k); ++index) {
        const size_t spaced = index * stride;
        seeds.push_back(spaced < pointCount ? points[spaced] : points[size_t(std::rand()) % pointCount]);
    }
    return seeds;
}

void KMeansClustering::upload(const std::vector<QVector4D>& points, const std::vector<QVector4D>& seeds,
                              int cellCount)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    const auto allocate = [gl](GLuint buffer, size_t bytes, const void* data, GLenum usage) {
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        gl->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(bytes), data, usage);
    };
    const size_t pointCount = points.size();
    const size_t k = seeds.size();
    allocate(pointBuffer, pointCount * sizeof(QVector4D), points.data(), GL_STATIC_READ);
    allocate(centroidBuffer, k * sizeof(QVector4D), seeds.data(), GL_STATIC_READ);
    allocate(membershipBuffer, pointCount * sizeof(GLint), nullptr, GL_STATIC_READ);
    allocate(centroidCellBuffer, k * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(centroidRankBuffer, k * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(cellCountBuffer, size_t(cellCount) * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(cellStartBuffer, (size_t(cellCount) + 1) * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(cellEntryBuffer, k * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(searchDistanceBuffer, pointCount * sizeof(GLfloat), nullptr, GL_DYNAMIC_COPY);
    allocate(pendingBuffer, sizeof(emptyPendingHeader) + pointCount * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(memberCountBuffer, k * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(memberRankBuffer, pointCount * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(memberStartBuffer, (k + 1) * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(memberListBuffer, pointCount * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(dispatchBuffer, 6 * sizeof(GLuint), nullptr, GL_DYNAMIC_COPY);
    // Entries of (centroid, point index).
    allocate(sortedMemberBuffer, pointCount * 2 * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(sortScratchBuffer, pointCount * 2 * sizeof(GLint), nullptr, GL_DYNAMIC_COPY);
    allocate(partialSumBuffer, k * sizeof(QVector4D), nullptr, GL_DYNAMIC_COPY);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

std::vector<QVector4D> KMeansClustering::readCentroids(int k)
{
    std::vector<QVector4D> centroids(static_cast<size_t>(k));
    core->transfers().readBuffer(GL_SHADER_STORAGE_BUFFER, centroidBuffer,
                                 qsizetype(centroids.size() * sizeof(QVector4D)), centroids.data());
    return centroids;
}

// ---------------------------------------------------------------------------------------------
// The grid
// ---------------------------------------------------------------------------------------------

// Centroids are means of points, so the points' box holds them up to rounding; the passes clamp
// a centroid outside it into the nearest border cell. Points with a coordinate that is not
// finite belong to no cluster and do not widen the box.
KMeansClustering::Grid KMeansClustering::gridOver(const std::vector<QVector4D>& points, int k)
{
    Grid grid;
    double low[3] = {0.0, 0.0, 0.0};
    double high[3] = {0.0, 0.0, 0.0};
    bool anyFinite = false;
    for (const QVector4D& point : points) {
        if (!isFinite(point))
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = anyFinite ? std::min(low[axis], double(point[axis])) : double(point[axis]);
            high[axis] = anyFinite ? std::max(high[axis], double(point[axis])) : double(point[axis]);
        }
        anyFinite = true;
    }
    const double extents[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    const double largestExtent = std::max({extents[0], extents[1], extents[2]});
    const double largestCoordinate =
        std::max({std::abs(low[0]), std::abs(low[1]), std::abs(low[2]), std::abs(high[0]), std::abs(high[1]),
                  std::abs(high[2])});
    // Cells far smaller than the coordinates' rounding would not sort anything.
    const double cellSize =
        std::max({chooseCellSize(extents, k), largestCoordinate * minimumRelativeCellSize, minimumCellSize});
    for (int axis = 0; axis < 3; ++axis) {
        grid.origin[axis] = float(low[axis]);
        grid.cellCounts[axis] = int(std::min(cellsAlong(extents[axis], cellSize), double(k) + 1.0));
    }
    grid.cellSize = float(cellSize);
    grid.searchMargin = float(boundCoordinateMargin * (largestCoordinate + largestExtent + cellSize));
    return grid;
}

// About one cubic cell per centroid over the bounding box. The cell volume starts from the box's
// volume with every side at least 1/k of the longest, so that a flat or rod-like set starts from
// cells of some volume; cells grow while there are too many, and a set they cannot fit gets
// cells as large as the box.
double KMeansClustering::chooseCellSize(const double extents[3], int k)
{
    const double largestExtent = std::max({extents[0], extents[1], extents[2]});
    if (!(largestExtent > 0.0))
        return 1.0;
    const double centroidCount = double(k);
    double boxVolume = 1.0;
    for (int axis = 0; axis < 3; ++axis)
        boxVolume *= std::max(extents[axis], largestExtent / centroidCount);
    double cellSize = std::cbrt(boxVolume / centroidCount);
    const auto cellTotal = [&] {
        return cellsAlong(extents[0], cellSize) * cellsAlong(extents[1], cellSize) * cellsAlong(extents[2], cellSize);
    };
    for (int attempt = 0; attempt < cellSizeAttempts && cellTotal() > maxCellsPerCentroid * centroidCount; ++attempt)
        cellSize *= std::cbrt(cellTotal() / centroidCount);
    return cellTotal() > maxCellsPerCentroid * centroidCount ? largestExtent : cellSize;
}

void KMeansClustering::fileCentroidsInCells(const Grid& grid, int k)
{
    clearCounts(cellCountBuffer);
    runPass(binCentroidsProgram,
            {{centroidBinding, centroidBuffer}, {3, centroidCellBuffer}, {4, centroidRankBuffer}, {5, cellCountBuffer}},
            k, [&] {
                binCentroidsProgram->setUniformValue("NumCentroids", k);
                setGridUniforms(binCentroidsProgram, grid);
            });
    sumCounts(cellCountBuffer, cellStartBuffer, grid.cellCount(), {});
    scatter(centroidCellBuffer, centroidRankBuffer, cellStartBuffer, cellEntryBuffer, k);
}

// ---------------------------------------------------------------------------------------------
// Passes
// ---------------------------------------------------------------------------------------------

void KMeansClustering::assignPoints(const Grid& grid, int pointCount, int k)
{
    clearCounts(memberCountBuffer);
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, pendingBuffer);
    gl->glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof(emptyPendingHeader), emptyPendingHeader);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    const Bindings bindings = {{pointBinding, pointBuffer},
                               {centroidBinding, centroidBuffer},
                               {membershipBinding, membershipBuffer},
                               {3, searchDistanceBuffer},
                               {4, cellStartBuffer},
                               {5, cellEntryBuffer},
                               {6, memberCountBuffer},
                               {7, memberRankBuffer},
                               {8, pendingBuffer}};
    runPass(findCentroidProgram, bindings, pointCount, [&] {
        findCentroidProgram->setUniformValue("NumPoints", pointCount);
        findCentroidProgram->setUniformValue("NumCentroids", k);
        setGridUniforms(findCentroidProgram, grid);
    });
    for (int chunk = 0; chunk < chunksFor(k, scanChunkLength); ++chunk) {
        runIndirectPass(scanCentroidsProgram, bindings, pendingBuffer, 0, [&] {
            scanCentroidsProgram->setUniformValue("NumPoints", pointCount);
            scanCentroidsProgram->setUniformValue("NumCentroids", k);
            scanCentroidsProgram->setUniformValue("FirstCentroid", chunk * scanChunkLength);
            scanCentroidsProgram->setUniformValue("EndCentroid", std::min((chunk + 1) * scanChunkLength, k));
        });
    }
}

// Where each centroid's members begin, and the member list; when a cluster is too large for the
// update pass to order, also a merge sort of the points on the centroid they chose, runs doubling
// from 1 until one run holds them all, alternating between two lists. Returns the list that holds
// the sorted members.
GLuint KMeansClustering::gatherMembers(int pointCount, int k)
{
    sumCounts(memberCountBuffer, memberStartBuffer, k, [&] {
        prefixSumProgram->setUniformValue("LocalSortLimit", localSortLimit);
        prefixSumProgram->setUniformValue("ChunkLength", sumChunkLength);
        prefixSumProgram->setUniformValue("SortGroups", workGroupsFor(pointCount));
        prefixSumProgram->setUniformValue("ChunkGroups", workGroupsFor(k));
    });
    scatter(membershipBuffer, memberRankBuffer, memberStartBuffer, memberListBuffer, pointCount);
    GLuint source = sortScratchBuffer;
    GLuint target = sortedMemberBuffer;
    for (int runLength = 1;; runLength *= 2) {
        runIndirectPass(sortMembersProgram, {{membershipBinding, membershipBuffer}, {3, source}, {4, target}},
                        dispatchBuffer, sortDispatchOffset, [&] {
                            sortMembersProgram->setUniformValue("NumPoints", pointCount);
                            sortMembersProgram->setUniformValue("NumCentroids", k);
                            sortMembersProgram->setUniformValue("RunLength", runLength);
                        });
        if (runLength >= pointCount - runLength)
            return target;
        std::swap(source, target);
    }
}

// One invocation per centroid: the plain scan's update runs one per point and leaves those at or
// past k idle, which the gathered members make unnecessary. No centroid has more members than
// there are points, so that many members, in chunks, cover every run; the chunks after the first
// run only when a cluster needs them.
void KMeansClustering::moveCentroids(GLuint sortedMembers, int pointCount, int k)
{
    const Bindings bindings = {{pointBinding, pointBuffer}, {centroidBinding, centroidBuffer},
                               {3, memberStartBuffer},      {4, memberListBuffer},
                               {5, sortedMembers},          {6, partialSumBuffer}};
    for (int chunk = 0; chunk < chunksFor(pointCount, sumChunkLength); ++chunk) {
        const auto setUniforms = [&] {
            updateCentroidProgram->setUniformValue("NumPoints", pointCount);
            updateCentroidProgram->setUniformValue("NumCentroids", k);
            updateCentroidProgram->setUniformValue("FirstMember", chunk * sumChunkLength);
            updateCentroidProgram->setUniformValue("ChunkLength", sumChunkLength);
            updateCentroidProgram->setUniformValue("LocalSortLimit", localSortLimit);
        };
        if (chunk == 0)
            runPass(updateCentroidProgram, bindings, k, setUniforms);
        else
            runIndirectPass(updateCentroidProgram, bindings, dispatchBuffer, chunkDispatchOffset, setUniforms);
    }
}

// Counts into count + 1 starts, the last the total, in one work group; `sizeDispatches` sets the
// uniforms under which the pass also sizes the dispatches of large clusters, or none.
void KMeansClustering::sumCounts(GLuint counts, GLuint starts, int count, const std::function<void()>& sizeDispatches)
{
    runPass(prefixSumProgram, {{3, counts}, {4, starts}, {5, dispatchBuffer}}, 1, [&] {
        prefixSumProgram->setUniformValue("Count", count);
        prefixSumProgram->setUniformValue("SizesDispatches", sizeDispatches ? 1 : 0);
        if (sizeDispatches)
            sizeDispatches();
    });
}

void KMeansClustering::scatter(GLuint keys, GLuint ranks, GLuint starts, GLuint list, int count)
{
    runPass(scatterProgram, {{3, keys}, {4, ranks}, {5, starts}, {6, list}}, count,
            [&] { scatterProgram->setUniformValue("Count", count); });
}

void KMeansClustering::bindBuffers(const Bindings& bindings)
{
    for (const auto& [binding, buffer] : bindings)
        core->gl43()->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffer);
}

// Binds the program, its uniforms and buffers, runs one invocation per element (the prefix sum's
// one work group for one element) and makes its writes visible to what follows.
void KMeansClustering::runPass(QOpenGLShaderProgram* program, const Bindings& bindings, int invocations,
                               const std::function<void()>& setUniforms)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    program->bind();
    setUniforms();
    bindBuffers(bindings);
    gl->glDispatchCompute(GLuint(workGroupsFor(invocations)), 1, 1);
    gl->glMemoryBarrier(betweenPasses);
    program->release();
}

// The same with the work-group counts a pass before wrote into `dispatchSizes` at `offset`.
void KMeansClustering::runIndirectPass(QOpenGLShaderProgram* program, const Bindings& bindings,
                                       GLuint dispatchSizes, GLintptr offset, const std::function<void()>& setUniforms)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    program->bind();
    setUniforms();
    bindBuffers(bindings);
    gl->glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, dispatchSizes);
    gl->glDispatchComputeIndirect(offset);
    gl->glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    gl->glMemoryBarrier(betweenPasses);
    program->release();
}

void KMeansClustering::setGridUniforms(QOpenGLShaderProgram* program, const Grid& grid)
{
    program->setUniformValue("GridOrigin", grid.origin);
    program->setUniformValue("CellSize", grid.cellSize);
    core->gl43()->glUniform3i(program->uniformLocation("CellCounts"), grid.cellCounts[0], grid.cellCounts[1],
                              grid.cellCounts[2]);
    program->setUniformValue("SearchMargin", grid.searchMargin);
}

void KMeansClustering::clearCounts(GLuint buffer)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    gl->glClearBufferData(GL_SHADER_STORAGE_BUFFER, GL_R32I, GL_RED_INTEGER, GL_INT, nullptr);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}
