/*
 * Runs one compute dispatch per tested instance against the protein renderer's GPU buffers and
 * reads back which instances overlap. testInstance clears the result buffer, binds the renderer's
 * buffers and the result buffer to storage bindings 0 to 7, sets the uniforms, dispatches one
 * invocation per result entry and maps the results back. Each instance owns batchSize consecutive
 * entries, and any positive entry marks that instance as overlapping. isInCollision turns the
 * first hit into an element through the base class.
 */
#include "collisions/ShaderCollisionDetection.h"

#include "core/Tavrin.h"
#include "modeling/SceneRuleElement.h"
#include "plugins/views/ProteinRenderer.h"

#include <QDebug>
#include <QOpenGLShaderProgram>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* const programName = "collisiondetection";
const char* const computeFile = "modeling/collisiondetection.compute";
// The number of result entries per instance: instance p owns entries p * 100 to p * 100 + 99.
constexpr int batchSize = 100;
// The invocations per work group that dispatchCovering uses to count groups.
constexpr int workGroupSize = 1024;
constexpr int referencesCountOfQuery = 15;
// Scales the caller's compensation before it reaches the shader as BBCompensation; a compensation
// of 1 becomes 0.7.
constexpr float boundingCompensation = 0.7f;
// The highest storage binding in use; bindings 0 to 7 are bound before each test and unbound after
// it.
constexpr GLuint resultBinding = 7;

} // namespace

ShaderCollisionDetection::ShaderCollisionDetection(Tavrin* core, ProteinRenderer* renderer)
    : CollisionDetection(renderer)
    , core(core)
    , renderer(renderer)
{
    core->addShader(QString::fromLatin1(programName), QString::fromLatin1(computeFile));
    program = core->shader(QString::fromLatin1(programName));
    core->releaseShader();
    // Without a program, every test answers noCollision, so isInCollision never reports a
    // collision.
    if (!program)
        qWarning() << "ShaderCollisionDetection: no program" << computeFile;
    resultBuffer = GLName(GLName::Kind::Buffer);
    name = QStringLiteral("Shader");
}

ShaderCollisionDetection::~ShaderCollisionDetection() = default;

// ---------------------------------------------------------------------------------------------
// Collision query
// ---------------------------------------------------------------------------------------------

SceneRuleElement* ShaderCollisionDetection::isInCollision(SceneRuleElement* e, float compensation)
{
    if (!e)
        return nullptr;
    // Tests e and its direct children, each by its id taken as an instance index. When several of
    // them collide, QSet iteration order decides which hit is returned.
    QSet<SceneRuleElement*> candidates = e->getChildren(1);
    candidates.insert(e);
    for (SceneRuleElement* candidate : qAsConst(candidates)) {
        const int hit = testInstance(candidate->getId(), referencesCountOfQuery, compensation);
        if (hit != noCollision)
            return getElementById(hit);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// GPU test
// ---------------------------------------------------------------------------------------------

int ShaderCollisionDetection::testInstance(int instance, int referencesCount, float compensation)
{
    const int instances = int(renderer->getProteinInstanceInfos().size());
    // For example, 2000 instances give 200000 floats, which is 800000 bytes of results.
    const qint64 entries = qint64(instances) * batchSize;
    if (!program || instances == 0 || instance < 0 || instance >= instances || !resultsFitInBuffer(entries))
        return noCollision;

    QOpenGLFunctions_4_3_Core* f = core->gl43();
    // Refills the whole result buffer with zeros on every call, so entries left over from an
    // earlier test never read as overlaps.
    const std::vector<float> cleared(size_t(entries), 0.0f);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, resultBuffer);
    f->glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(entries * sizeof(float)), cleared.data(), GL_STATIC_READ);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);

    program->bind();
    bindRendererBuffers();
    program->setUniformValue("ProteinInstance", GLint(instance));
    program->setUniformValue("ProteinInstances", GLint(instances));
    program->setUniformValue("ReferencesCount", GLint(referencesCount));
    program->setUniformValue("BatchSize", GLint(batchSize));
    program->setUniformValue("Scaling", renderer->getSizeScaled(1.0f));
    program->setUniformValue("BBCompensation", boundingCompensation * compensation);
    dispatchCovering(entries);
    // The mapping below must see the shader's writes.
    f->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
    program->release();

    std::vector<float> results(size_t(entries), 0.0f);
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, resultBuffer);
    const void* mapped = f->glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(entries * sizeof(float)),
                                             GL_MAP_READ_BIT);
    if (mapped) {
        std::memcpy(results.data(), mapped, size_t(entries) * sizeof(float));
        f->glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    } else {
        qWarning() << "ShaderCollisionDetection: could not read the collision results back";
    }
    f->glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // Unbinds every storage binding that was used, so none of the renderer's buffers stay bound
    // after the test.
    for (GLuint binding = 0; binding <= resultBinding; ++binding)
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
    // A failed mapping counts as no collision.
    return mapped ? firstOverlappingInstance(results.data(), instances) : noCollision;
}

bool ShaderCollisionDetection::resultsFitInBuffer(qint64 entries) const
{
    GLint64 largestBlock = 0;
    core->gl43()->glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &largestBlock);
    // With a block limit of 134217728 bytes and 400 bytes per instance, up to 335544 instances
    // fit.
    if (entries * qint64(sizeof(float)) <= largestBlock)
        return true;
    qWarning() << "ShaderCollisionDetection: too many protein instances for one test:" << entries / batchSize;
    return false;
}

void ShaderCollisionDetection::bindRendererBuffers()
{
    // The position in this array is the storage binding, so this order fixes which buffer each
    // binding gets; the result buffer comes last, at resultBinding.
    const GLuint buffers[] = {renderer->getProteinInstancePositionsGPUBuffer(),
                              renderer->getProteinInstanceRotationsGPUBuffer(),
                              renderer->getProteinInstanceInfosGPUBuffer(),
                              renderer->getProteinAtomPositionsGPUBuffer(),
                              renderer->getProteinAtomCountGPUBuffer(),
                              renderer->getProteinAtomStartGPUBuffer(),
                              renderer->getProteinBoundingSphereRadiiGPUBuffer(),
                              resultBuffer};
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    for (GLuint binding = 0; binding <= resultBinding; ++binding)
        f->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, buffers[binding]);
}

// One invocation per result entry; groups beyond the per-dimension limit go to further rows.
void ShaderCollisionDetection::dispatchCovering(qint64 invocations)
{
    QOpenGLFunctions_4_3_Core* f = core->gl43();
    GLint limit = 0;
    f->glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &limit);
    // Example: 200000 invocations need 196 groups, and with a limit of 65535 per dimension that is
    // 196 columns by 1 row. 100000 groups would become 65535 columns by 2 rows, dispatching 131070
    // groups. max(limit, 1) keeps the column count positive if the query returns 0.
    const qint64 groups = (invocations + workGroupSize - 1) / workGroupSize;
    const qint64 columns = std::min<qint64>(groups, std::max(limit, 1));
    const qint64 rows = (groups + columns - 1) / columns;
    f->glDispatchCompute(GLuint(columns), GLuint(rows), 1);
}

int ShaderCollisionDetection::firstOverlappingInstance(const float* results, int instances) const
{
    // Returns the first instance, counting from 0, that has any positive entry among its batchSize
    // entries.
    for (int p = 0; p < instances; ++p) {
        const float* batch = results + qint64(p) * batchSize;
        if (std::any_of(batch, batch + batchSize, [](float entry) { return entry > 0.0f; }))
            return p;
    }
    return noCollision;
}
