#include "plugins/loaders/KMeansClustering.h"

#include "core/Tavrin.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const int iterationCount = 5;
const int workGroupSize = 64;
// The smallest maximum work-group count that OpenGL 4.3 guarantees in x.
const int maxWorkGroups = 65535;

int workGroupsFor(int invocations)
{
    return (invocations + workGroupSize - 1) / workGroupSize;
}

} // namespace

KMeansClustering::KMeansClustering(Tavrin* core)
    : core(core)
{
    findCentroidProgram = buildProgram("rendering/quenzel/kmeansfindcentroid.compute", findCentroidShader);
    updateCentroidProgram = buildProgram("rendering/quenzel/kmeansupdatecentroid.compute", updateCentroidShader);
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    gl->glGenBuffers(1, &pointBuffer);
    gl->glGenBuffers(1, &centroidBuffer);
    gl->glGenBuffers(1, &membershipBuffer);
}

KMeansClustering::~KMeansClustering()
{
    delete findCentroidProgram;
    delete findCentroidShader;
    delete updateCentroidProgram;
    delete updateCentroidShader;
    // Buffer names mean nothing in another context; a destroyed context has freed them already.
    if (QOpenGLContext::currentContext() && QOpenGLContext::currentContext() == core->getContext()) {
        const GLuint buffers[] = {pointBuffer, centroidBuffer, membershipBuffer};
        core->gl43()->glDeleteBuffers(3, buffers);
    }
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
    shader = new QOpenGLShader(QOpenGLShader::Compute);
    if (!shader->compileSourceCode(source))
        qWarning().noquote() << "compile error in compute stage of " + path + ": " + shader->log();
    auto* program = new QOpenGLShaderProgram();
    program->addShader(shader);
    if (!program->link())
        qWarning().noquote() << "link error of " + path + ": " + program->log();
    return program;
}

std::vector<QVector4D> KMeansClustering::cluster(std::vector<QVector4D> points, int k)
{
    const int pointCount = int(points.size());
    if (pointCount == 0 || k < 1)
        return {};
    if (!findCentroidProgram->isLinked() || !updateCentroidProgram->isLinked()) {
        qWarning() << "k-means clustering skipped: its compute programs are not linked";
        return {};
    }
    // The update pass runs one invocation per centroid, so k bounds the dispatch as n does.
    const int updateGroups = workGroupsFor(std::max(pointCount, k));
    if (points.size() > size_t(maxWorkGroups) * workGroupSize || updateGroups > maxWorkGroups) {
        qWarning().noquote() << QString("k-means clustering of %1 points into %2 clusters exceeds one dispatch")
                                    .arg(points.size())
                                    .arg(k);
        return {};
    }
    upload(points, pickSeeds(points, k));
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    for (int iteration = 0; iteration < iterationCount; ++iteration) {
        runPass(findCentroidProgram, pointCount, k, workGroupsFor(pointCount));
        gl->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
        runPass(updateCentroidProgram, pointCount, k, updateGroups);
        gl->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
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

void KMeansClustering::upload(const std::vector<QVector4D>& points, const std::vector<QVector4D>& seeds)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, pointBuffer);
    gl->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(points.size() * sizeof(QVector4D)), points.data(),
                     GL_STATIC_READ);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, centroidBuffer);
    gl->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(seeds.size() * sizeof(QVector4D)), seeds.data(),
                     GL_STATIC_READ);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, membershipBuffer);
    gl->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(points.size() * sizeof(GLint)), nullptr, GL_STATIC_READ);
}

void KMeansClustering::runPass(QOpenGLShaderProgram* program, int pointCount, int centroidCount, int groupCount)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    program->bind();
    gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, pointBuffer);
    gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, centroidBuffer);
    gl->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, membershipBuffer);
    program->setUniformValue("NumPoints", pointCount);
    program->setUniformValue("NumCentroids", centroidCount);
    gl->glDispatchCompute(GLuint(groupCount), 1, 1);
    program->release();
}

std::vector<QVector4D> KMeansClustering::readCentroids(int k)
{
    QOpenGLFunctions_4_3_Core* gl = core->gl43();
    std::vector<QVector4D> centroids(static_cast<size_t>(k));
    const GLsizeiptr bytes = GLsizeiptr(centroids.size() * sizeof(QVector4D));
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, centroidBuffer);
    const void* mapped = gl->glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, bytes, GL_MAP_READ_BIT);
    if (!mapped) {
        qWarning() << "k-means clustering: the centroid buffer could not be mapped, error" << gl->glGetError();
        gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return {};
    }
    std::memcpy(centroids.data(), mapped, size_t(bytes));
    gl->glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    gl->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    return centroids;
}
