// Fibre renderer: segments drawn per fibre and spheres per segment counted with a primitives
// query, sphere centres captured from the drawing program compared with a CPU computation of
// the equal-arc-length steps and the repeat-unit frame, pixels of the drawing pass, queries,
// cut lists and highlights (also across a cleared reload), bad ids, and the binary dump.
#include "data/MoleculeInstance.h"
#include "plugins/views/FiberRenderer.h"
#include "scene/SceneGraph.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"
#include "support/ViewDump.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QQuaternion>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// Frame size in pixels, used for the GL viewport, the projection's aspect ratio and the pixel
// lookups in pixelOf.
constexpr int width = 320;
constexpr int height = 180;
// Molecular scaling handed to the renderer; pixelOf multiplies Angstrom positions by it, so a
// point 50 Angstrom in front of the camera lies at scene z -1.
constexpr float scaling = 0.02f;

// ---------------------------------------------------------------------------------------------
// CPU computation of the sphere centres of one segment, step by step as the drawing program
// does it: equal-arc-length step parameters, then the repeat unit's frame at each step.
// ---------------------------------------------------------------------------------------------

struct SegmentReference
{
    // Four consecutive control points of one fibre; the segment itself runs from p[1] to p[2],
    // while p[0] and p[3] only shape the curve's ends.
    QVector3D p[4];
    // Normals at the segment's first two control points, blended linearly by the curve parameter
    // of each step's midpoint.
    QVector3D normals[2];
    int steps;
    // Twist per step; centre turns step j about the tangent by j * -twist * 3.14 / pi degrees, so
    // twist 20 gives about -19.99 degrees at j = 1.
    float twist;

    // Cubic through the segment with coefficients a0..a3: mu = 0 gives a3 = p[1], and mu = 1 sums
    // to p[2], so the curve spans exactly the middle two points.
    QVector3D curveAt(float mu) const
    {
        const QVector3D a0 = p[3] - p[2] - p[0] + p[1];
        const QVector3D a1 = p[0] - p[1] - a0;
        const QVector3D a2 = p[2] - p[0];
        const QVector3D a3 = p[1];
        return a0 * mu * mu * mu + a1 * mu * mu + a2 * mu + a3;
    }

    // Finds the curve parameter where each step begins so that consecutive step points lie one
    // chord length apart; entry 0 stays 0 (the point p[1]) and entries 1 to steps-1 are filled.
    std::vector<float> stepParameters() const
    {
        // Room for at most 16 step parameters; entries from index steps onward keep 0 and are
        // never read by centre.
        std::vector<float> roots(16, 0.0f);
        // Coarse increment of half a nominal step in parameter space, e.g. 0.0625 for 8 steps.
        const float delta = 0.5f / float(steps);
        // First guess for the chord length of one step: the straight distance p[1] to p[2] shared
        // evenly.
        float stepLength = (p[2] - p[1]).length() / float(steps);
        QVector3D current = p[1];
        // Pass 0 only measures where the last step point lands with the first guess; pass 1
        // repeats the search with a corrected length and records the results.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                stepLength += ((current - p[2]).length() - stepLength) / float(steps);
            QVector3D previous = p[1];
            float t = delta;
            for (int i = 1; i < steps; ++i) {
                // Coarse march: up to four times, advance t by delta while the chord from the
                // previous step point is still shorter than the step length.
                for (int k = 0; k < 4; ++k) {
                    current = curveAt(t);
                    if ((current - previous).length() < stepLength)
                        t += delta;
                }
                // Bisection: step back half an increment, then nine halvings move t toward the
                // parameter whose chord equals the step length.
                float b = delta * 0.5f;
                t -= b;
                for (int k = 0; k < 9; ++k) {
                    b *= 0.5f;
                    current = curveAt(t);
                    if (stepLength - (current - previous).length() < 0.0f)
                        t -= b;
                    else
                        t += b;
                }
                // Only the corrected pass stores its parameters; pass 0 exists to set up the
                // length correction.
                if (pass == 1)
                    roots[size_t(i)] = t;
                // The next step's chord is measured from the point just found, and t restarts one
                // increment past it.
                previous = current;
                t += delta;
            }
        }
        return roots;
    }

    // Rotation taking the direction of a onto that of b about their common perpendicular; the
    // clamp keeps acos defined when rounding pushes the dot product slightly past 1 or -1.
    static QQuaternion rotationBetween(QVector3D a, QVector3D b)
    {
        const float angle = std::acos(std::clamp(QVector3D::dotProduct(a.normalized(), b.normalized()), -1.0f, 1.0f));
        return QQuaternion::fromAxisAndAngle(QVector3D::crossProduct(a, b).normalized(), angle * 180.0f / float(M_PI));
    }

    // Centre of sphere offset `sphere` at step j, before scaling.
    QVector3D centre(int j, QVector3D sphere) const
    {
        // Recomputed on every call, so each centre depends only on the segment's points and steps,
        // not on earlier calls.
        const std::vector<float> roots = stepParameters();
        const float beginParameter = roots[size_t(j)];
        // The last step ends at parameter 1, the point p[2], which stepParameters never stores.
        const float endParameter = j == steps - 1 ? 1.0f : roots[size_t(j + 1)];
        const QVector3D begin = curveAt(beginParameter);
        const QVector3D end = curveAt(endParameter);
        // The step's frame sits at the midpoint of its chord, with the tangent along the chord
        // rather than along the curve.
        const QVector3D tangent = (end - begin).normalized();
        const QVector3D base = begin + (end - begin) * 0.5f;
        const float mid = beginParameter + (endParameter - beginParameter) * 0.5f;
        // Blended normal; it is not yet perpendicular to the tangent, so the two cross products
        // below rebuild an orthonormal normal and binormal from it.
        QVector3D normal = normals[0] * (1 - mid) + normals[1] * mid;
        QVector3D binormal = QVector3D::crossProduct(tangent, normal).normalized();
        normal = QVector3D::crossProduct(tangent, binormal).normalized();
        // Twist grows with the step index, so each repeat unit turns further about the tangent
        // than the one before.
        const QQuaternion twistRotation =
            QQuaternion::fromAxisAndAngle(tangent, float(j) * -twist * 3.14f / float(M_PI));
        normal = twistRotation.rotatedVector(normal);
        binormal = twistRotation.rotatedVector(binormal);
        // Two rotations place the unit: the first maps the unit's y axis onto the normal, and the
        // second maps the resulting x axis onto the binormal.
        const QQuaternion quat1 = rotationBetween(QVector3D(0, 1, 0), normal);
        const QVector3D from2 = quat1.rotatedVector(QVector3D(1, 0, 0));
        const QQuaternion quat2 = rotationBetween(from2, binormal);
        // Offset rotated into the frame and added to the chord midpoint; no scaling is applied, so
        // the probe draws with scaling 1 to compare in Angstrom.
        return base + quat2.rotatedVector(quat1.rotatedVector(sphere));
    }
};

// ---------------------------------------------------------------------------------------------
// Fixture
// ---------------------------------------------------------------------------------------------

class FiberRendererGLTest : public CoreGLTest
{
protected:
    // Each test gets a renderer on the fixture's core, with the drawing program under the name the
    // renderer draws with and a frame buffer named "molecules".
    void SetUp() override
    {
        CoreGLTest::SetUp();
        functions.initializeOpenGLFunctions();
        core->resizeGL(width, height);
        core->addShader("rendercurveingredients", "rendering/quenzel/strands/rendercurve.vs",
                        "rendering/quenzel/strands/rendercurve.fs");
        core->addFbo("molecules");
        // Attachments 1 to 6; together with attachment 0 these are the seven draw buffers that
        // clearFrame enables.
        for (int attachment = 1; attachment < 7; ++attachment)
            core->addColorAttachment("molecules", GL_RGBA32F);
        renderer = new FiberRenderer(core.get());
        setUpView(renderer);
    }

    void TearDown() override { core.reset(); }

    // Also used for the probe renderer; it sets the scaling and a 60-degree perspective with the
    // frame's aspect ratio, and keeps the projection in the fixture so pixelOf maps positions to
    // pixels the same way.
    void setUpView(FiberRenderer* view)
    {
        view->setMolecularScaling(scaling);
        projection.perspective(60.0f, float(width) / float(height), 0.01f, 100.0f);
        view->setProjectionMatrix(projection);
        view->setModelViewMatrix(QMatrix4x4());
    }

    // Appends one repeat-unit type to the renderer's parallel per-type arrays; the type id is its
    // index, info x holds the step count and y the twist, and the spheres go into the flat atom
    // array, reached through start and count.
    int addType(int steps, float twist, const std::vector<QVector4D>& spheres,
                QVector4D colour = QVector4D(0.2f, 0.4f, 0.6f, 1.0f))
    {
        const int type = int(renderer->curveIngredientInfos.size());
        renderer->loadedFiberIngredients.push_back(QStringLiteral("strand %1").arg(type));
        renderer->curveIngredientInfos.emplace_back(float(steps), twist, 0.0f, 0.0f);
        renderer->curveIngredientColors.push_back(colour);
        renderer->curveIngredientAtomStart.push_back(int(renderer->curveIngredientAtoms.size()));
        renderer->curveIngredientAtomCount.push_back(int(spheres.size()));
        renderer->curveIngredientAtoms.insert(renderer->curveIngredientAtoms.end(), spheres.begin(), spheres.end());
        return type;
    }

    // Appends one fibre: each point goes into the global control point arrays, and the fibre's map
    // entries record the point's global index and its position; info x is the fibre id, y the type
    // and z the cut flag.
    int addFiber(const std::vector<QVector3D>& points, int type, float cutFlag = 0.0f,
                 QVector3D normal = QVector3D(0, 0, 1))
    {
        const int fiber = int(renderer->fiberInstanceTypes.size());
        for (const QVector3D& point : points) {
            renderer->fiberInstanceControlPoints[fiber].push_back(int(renderer->curveControlPoints.size()));
            renderer->fiberInstanceControlPointPositions[fiber].push_back(point);
            renderer->curveControlPoints.emplace_back(point, 1.0f);
            renderer->curveControlPointNormals.emplace_back(normal, 0.0f);
            renderer->curveControlPointInfos.emplace_back(float(fiber), float(type), cutFlag, 0.0f);
        }
        renderer->fiberInstanceTypes.push_back(type);
        // A zero instance info means the fibre is not highlighted; highlighting sets x to 1, as
        // the highlight test reads back.
        renderer->fiberInstanceInfos.emplace_back(0.0f, 0.0f, 0.0f, 0.0f);
        return fiber;
    }

    // n points 10 Angstrom apart along x, 50 Angstrom in front of the camera.
    static std::vector<QVector3D> pointsInRow(int count, float y = 0.0f)
    {
        std::vector<QVector3D> points;
        for (int k = 0; k < count; ++k)
            points.emplace_back(10.0f * (float(k) - float(count - 1) / 2), y, -50.0f);
        return points;
    }

    // Clears all seven attachments to (-1, -1, -1, 0), so a pixel no sphere touched reads back as
    // that value and a negative id tells empty pixels apart.
    void clearFrame()
    {
        QOpenGLFramebufferObject* target = core->fbo("molecules");
        target->bind();
        functions.glViewport(0, 0, width, height);
        GLenum attachments[7];
        for (int index = 0; index < 7; ++index)
            attachments[index] = GLenum(GL_COLOR_ATTACHMENT0 + index);
        functions.glDrawBuffers(7, attachments);
        functions.glClearColor(-1.0f, -1.0f, -1.0f, 0.0f);
        functions.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target->release();
    }

    // Spheres drawn by one frame: the geometry stage emits one triangle per sphere.
    unsigned int spheresDrawn()
    {
        // Each count is taken from a freshly cleared frame.
        clearFrame();
        GLuint query = 0;
        functions.glGenQueries(1, &query);
        // The query counts primitives as they are generated, whether or not they later pass the
        // depth test.
        functions.glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        renderer->renderCurveIngredients(QStringLiteral("molecules"));
        functions.glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint primitives = 0;
        // Asking for GL_QUERY_RESULT waits until the draw has finished, so the count is complete.
        functions.glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        functions.glDeleteQueries(1, &query);
        return primitives;
    }

    // Scales Angstrom to scene units, projects to normalised device coordinates, then to window
    // pixels with GL's bottom-left origin; (0, 0, -50) maps to (160, 90).
    QPoint pixelOf(QVector3D angstrom) const
    {
        const QVector3D ndc = projection.map(angstrom * scaling);
        return QPoint(int((ndc.x() * 0.5f + 0.5f) * width), int((ndc.y() * 0.5f + 0.5f) * height));
    }

    QVector4D pixel(int attachment, QPoint at)
    {
        return PixelReadback::pixelAt(core->fbo("molecules"), attachment, at.x(), at.y());
    }

    // Cut flag (info z) of every control point, in global point order.
    std::vector<float> cutFlags() const
    {
        std::vector<float> flags;
        for (const QVector4D& info : renderer->getCurveInstanceInfos())
            flags.push_back(info.z());
        return flags;
    }

    FiberRenderer* renderer = nullptr;
    QOpenGLFunctions_4_3_Core functions;
    QMatrix4x4 projection;
};

// One sphere at the unit's origin with w = 1.
const std::vector<QVector4D> oneSphere = {QVector4D(0, 0, 0, 1)};

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

TEST_F(FiberRendererGLTest, SegmentsAreDrawnOnlyWhereFourPointsBelongToOneFibre)
{
    struct Case
    {
        const char* name;
        std::vector<int> fiberLengths;
        unsigned int segments;
    };
    // A segment needs four consecutive points of one fibre, so n points give n - 3 segments;
    // fibres of 6 and 5 give 3 + 2 = 5, and fibres of fewer than four points give none.
    const Case cases[] = {
        {"six points", {6}, 3},         {"three points", {3}, 0},   {"four points", {4}, 1},
        {"six and five points", {6, 5}, 5}, {"one point", {1}, 0},  {"two points", {2}, 0},
        {"three fibres of three", {3, 3, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the renderer between cases so every count starts from no types and no fibres.
        renderer->clearBuffers();
        const int type = addType(4, 0.0f, oneSphere);
        float y = 0.0f;
        for (int length : c.fiberLengths) {
            addFiber(pointsInRow(length, y), type);
            // Each further fibre sits 5 Angstrom higher, so fibres do not overlap.
            y += 5.0f;
        }
        renderer->copyDataToGPU();
        // The type has 4 steps of one sphere each, so every segment draws 4 spheres.
        EXPECT_EQ(4 * c.segments, spheresDrawn());
    }
    EXPECT_NO_GL_ERROR("drawing");
}

TEST_F(FiberRendererGLTest, SpheresPerSegmentFollowStepsAndSpheresOfTheType)
{
    struct Case
    {
        const char* name;
        int steps;
        int spheres;
        unsigned int drawn;
    };
    // One segment of 4 points draws min(steps, 16) times the spheres per unit: 12 x 5 = 60, 16 x
    // 300 = 4800, and 0 when either count is 0.
    const Case cases[] = {
        {"steps capped at 16", 20, 1, 16},
        {"12 steps of 3 spheres fill 6 x 6 points", 12, 3, 36},
        {"12 steps of 5 spheres leave 4 of 64 points empty", 12, 5, 60},
        {"one step of one sphere", 1, 1, 1},
        {"a type without spheres", 4, 0, 0},
        {"a type without steps", 0, 2, 0},
        {"more spheres than one patch holds", 16, 300, 4800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clearBuffers();
        addType(c.steps, 0.0f, std::vector<QVector4D>(size_t(c.spheres), QVector4D(0, 0, 0, 0.5f)));
        addFiber(pointsInRow(4), 0);
        renderer->copyDataToGPU();
        EXPECT_EQ(c.drawn, spheresDrawn());
    }
    EXPECT_NO_GL_ERROR("drawing");
}

// 16 steps of 600 spheres: 9,600 spheres in one segment, more than a tessellated patch could
// hold, beside a type of one sphere.
TEST_F(FiberRendererGLTest, SegmentsOfManySpheresAreDrawnWhole)
{
    // The fibre of 5 points gives 2 segments of 4 spheres, and the fibre of 4 points gives 1
    // segment of 16 x 600.
    addType(4, 0.0f, oneSphere);
    addType(16, 0.0f, std::vector<QVector4D>(size_t(600), QVector4D(0, 0, 0, 0.5f)));
    addFiber(pointsInRow(5), 0);
    addFiber(pointsInRow(4, 5.0f), 1);
    renderer->copyDataToGPU();
    EXPECT_EQ(2u * 4u + 16u * 600u, spheresDrawn());
}

// Draws with a copy of the drawing program whose vertex stage also stores every sphere centre
// (the top corner of its triangle lies two radii above it), and compares with the CPU computation.
TEST_F(FiberRendererGLTest, SphereCentresMatchTheCpuComputation)
{
    // Six points that do not lie on one line give 3 segments with curved, differently shaped arcs.
    const std::vector<QVector3D> points = {QVector3D(0, 0, 0), QVector3D(10, 2, 0), QVector3D(20, -1, 3),
                                           QVector3D(31, 4, 1), QVector3D(40, 0, 0), QVector3D(47, -6, 2)};
    // A unit of three spheres: one on the axis and two offset along different axes, so both
    // rotations of the frame affect the result.
    const std::vector<QVector4D> unit = {QVector4D(0, 0, 0, 1), QVector4D(3, 0, 0, 1), QVector4D(0, 2, 1, 1)};
    const int steps = 8;
    const float twist = 20.0f;
    addType(steps, twist, unit);
    addFiber(points, 0);
    // Tilted normals exercise the blend between a segment's two normals and the
    // re-orthogonalisation.
    const std::vector<QVector3D> normals = {QVector3D(0, 0, 1),    QVector3D(0, 0.3f, 1), QVector3D(0.2f, 0, 1),
                                            QVector3D(0, -0.4f, 1), QVector3D(0, 0, 1),   QVector3D(0, 0, 1)};
    // Replaces the +z normals that addFiber stored, before the arrays are copied to the probe.
    for (size_t k = 0; k < normals.size(); ++k)
        renderer->curveControlPointNormals[k] = QVector4D(normals[k], 0);

    // A temporary shader root holds unchanged copies of the compute stage and fragment stage, plus
    // a vertex stage that wraps the original one.
    const TemporaryFolder shaderRoot;
    ASSERT_TRUE(QDir(shaderRoot.path()).mkpath("rendering/quenzel/strands"));
    const QString strands = QStringLiteral("rendering/quenzel/strands/");
    for (const char* stage : {"computecurvesegments.compute", "rendercurve.fs"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/shaders/") + strands + stage, shaderRoot.path(strands + stage)));
    QFile vertexStage(QStringLiteral(":/shaders/") + strands + "rendercurve.vs");
    ASSERT_TRUE(vertexStage.open(QIODevice::ReadOnly));
    QByteArray probeStage = vertexStage.readAll();
    // The rename below must hit exactly one entry point, or the wrapper would not compile as
    // intended.
    ASSERT_EQ(1, probeStage.count("void main()"));
    probeStage.replace("void main()", "void drawingMain()");
    // The wrapper runs the original vertex stage, then for the top corner of each triangle with a
    // positive radius reserves a slot by atomic counter and stores the centre with the segment id
    // in w; the counter keeps counting past the buffer's end.
    probeStage += R"(
layout(std430, binding = 12) buffer Probe { uint written; uint unused[3]; vec4 centres[]; };
void main()
{
    drawingMain();
    if (gl_VertexID % 3 != 2 || fragment.radius <= 0.0)
        return;
    uint slot = atomicAdd(written, 1u);
    if (slot < uint(centres.length()))
        centres[slot] = vec4(fragment.viewPosition - vec3(0.0, 2.0 * fragment.radius * Scale, 0.0),
                             float(fragment.segmentId));
}
)";
    shaderRoot.write(strands + "probe.vs", probeStage);

    // A second core on the same GL context loads shaders from the temporary root, so the fixture's
    // renderer keeps its own program.
    Tavrin probeCore(GLTestContext::context());
    probeCore.initializeGL();
    probeCore.setShaderPath(shaderRoot.path());
    probeCore.addShader("rendercurveingredients", strands + "probe.vs", strands + "rendercurve.fs");
    probeCore.addFbo("molecules");
    auto* probe = new FiberRenderer(&probeCore);
    setUpView(probe);
    // Scaling 1 makes captured centres come out in Angstrom, the units of SegmentReference.
    probe->setMolecularScaling(1.0f);
    // Only the arrays the draw uploads are copied; the fibre maps are not needed to draw.
    probe->curveControlPoints = renderer->curveControlPoints;
    probe->curveControlPointNormals = renderer->curveControlPointNormals;
    probe->curveControlPointInfos = renderer->curveControlPointInfos;
    probe->curveIngredientInfos = renderer->curveIngredientInfos;
    probe->curveIngredientColors = renderer->curveIngredientColors;
    probe->curveIngredientAtoms = renderer->curveIngredientAtoms;
    probe->curveIngredientAtomStart = renderer->curveIngredientAtomStart;
    probe->curveIngredientAtomCount = renderer->curveIngredientAtomCount;
    probe->copyDataToGPU();

    const int segments = 3;
    // 3 segments x 8 steps x 3 spheres = 72 centres.
    const int expectedCount = segments * steps * int(unit.size());
    // Eight spare slots, so extra writes still land in the buffer and show up as a count above 72.
    std::vector<QVector4D> captured(size_t(expectedCount) + 8);
    GLuint probeBuffer = 0;
    functions.glGenBuffers(1, &probeBuffer);
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, probeBuffer);
    // A 16-byte header (the counter plus three unused uints, so the vec4 array starts 16-byte
    // aligned in std430) followed by 16 bytes per captured vec4.
    functions.glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(16 + captured.size() * 16), nullptr, GL_DYNAMIC_READ);
    const GLuint zero[4] = {0, 0, 0, 0};
    // Zero the counter before the draw.
    functions.glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof(zero), zero);
    functions.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 12, probeBuffer);
    // Only the vertex stage's buffer writes are wanted, so nothing is rasterised into the frame
    // buffer.
    functions.glEnable(GL_RASTERIZER_DISCARD);
    probe->renderCurveIngredients(QStringLiteral("molecules"));
    functions.glDisable(GL_RASTERIZER_DISCARD);
    // Makes the shader's storage writes visible to the glGetBufferSubData reads that follow.
    functions.glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, probeBuffer);
    GLuint written = 0;
    functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof(written), &written);
    functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 16, GLsizeiptr(captured.size() * 16), captured.data());
    functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    functions.glDeleteBuffers(1, &probeBuffer);
    EXPECT_NO_GL_ERROR("probe drawing");
    // An exact count catches both missing spheres and spheres drawn twice.
    ASSERT_EQ(unsigned(expectedCount), written);
    captured.resize(written);

    std::vector<QVector4D> expected;
    // Expected centres are ordered sphere-major within each segment: index k takes step k % steps
    // of sphere k / steps, with the segment id in w.
    for (int s = 0; s < segments; ++s) {
        SegmentReference reference{{points[size_t(s)], points[size_t(s + 1)], points[size_t(s + 2)],
                                    points[size_t(s + 3)]},
                                   {normals[size_t(s)], normals[size_t(s + 1)]},
                                   steps,
                                   twist};
        for (int k = 0; k < steps * int(unit.size()); ++k)
            expected.emplace_back(reference.centre(k % steps, unit[size_t(k / steps)].toVector3D()), float(s));
    }
    // The tessellator's point order is its own: match each expected centre to the nearest one.
    for (const QVector4D& centre : expected) {
        const auto nearest = std::min_element(captured.begin(), captured.end(), [&](const QVector4D& a,
                                                                                  const QVector4D& b) {
            return (a - centre).lengthSquared() < (b - centre).lengthSquared();
        });
        // 0.02 Angstrom allows for float differences between GPU and CPU evaluation.
        EXPECT_LT((*nearest - centre).length(), 0.02f)
            << "segment " << centre.w() << " expected " << centre.x() << " " << centre.y() << " " << centre.z()
            << " nearest " << nearest->x() << " " << nearest->y() << " " << nearest->z();
    }

    // Independently of the search: the unit centres of one segment lie at nearly equal distances.
    for (int s = 0; s < segments; ++s) {
        SCOPED_TRACE(s);
        std::vector<float> gaps;
        for (int j = 1; j < steps; ++j)
            gaps.push_back((expected[size_t(s * steps * 3 + j)] - expected[size_t(s * steps * 3 + j - 1)])
                               .toVector3D()
                               .length());
        const auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
        EXPECT_LT(*longest / *shortest, 1.1f);
    }
    delete probe;
}

TEST_F(FiberRendererGLTest, DrawnSpheresCarryTheFibreIdAndTypeColour)
{
    // One type of 2 steps with radius 2 and a known colour; each fibre of 4 points gives one
    // segment, so 2 x 2 = 4 spheres.
    addType(2, 0.0f, {QVector4D(0, 0, 0, 2)}, QVector4D(0.25f, 0.5f, 0.75f, 1.0f));
    addFiber(pointsInRow(4, 20.0f), 0);
    addFiber(pointsInRow(4), 0);
    renderer->copyDataToGPU();
    EXPECT_EQ(4u, spheresDrawn());
    EXPECT_NO_GL_ERROR("drawing");
    // The middle segment of a straight fibre: two steps, the first centred a quarter along it.
    const QPoint first = pixelOf(QVector3D(-2.5f, 0, -50));
    // Attachment 3 carries the fibre id in x; the fibre at y = 0 was added second, so it is fibre
    // 1.
    EXPECT_EQ(QVector4D(1, 1, 0, 1), pixel(3, first));
    EXPECT_TRUE(PixelReadback::near(QVector4D(0.25f, 0.5f, 0.75f, 1.0f), pixel(0, first)));
    EXPECT_EQ(QVector4D(0, 0, 0, 1), pixel(4, first));
    EXPECT_EQ(QVector4D(0, 0, 0, 1), pixel(5, first));
    // The fibre at y = 20 was added first and shows id 0 at its second step.
    EXPECT_EQ(QVector4D(0, 1, 0, 1), pixel(3, pixelOf(QVector3D(2.5f, 20, -50))));
    // A corner pixel no sphere covers keeps the clear value.
    EXPECT_EQ(QVector4D(-1, -1, -1, 0), pixel(3, QPoint(0, 0)));
}

// A wall of 40 x 20 fibres of one segment each, 16 steps of 8 spheres per segment: 102,400
// spheres in one draw, each fibre in a spot of its own. Every fibre shows in the id attachment
// (a tessellated draw once showed only the fibres of its first 65,536 evaluation points here).
TEST_F(FiberRendererGLTest, EveryFibreOfAFullViewIsDrawn)
{
    // 800 fibres x 16 steps x 8 spheres = 102,400 spheres of radius 0.5.
    addType(16, 0.0f, std::vector<QVector4D>(8, QVector4D(0, 0, 0, 0.5f)));
    std::set<int> placed;
    for (int column = 0; column < 40; ++column) {
        for (int row = 0; row < 20; ++row) {
            // A grid with 2.5 Angstrom between columns and 2.7 between rows, centred on the view
            // at 50 Angstrom, so the fibres stay apart and inside the frame.
            const QVector3D centre(-48.8f + 2.5f * float(column), -25.8f + 2.7f * float(row), -50.0f);
            std::vector<QVector3D> points;
            // Four points 0.5 Angstrom apart make exactly one short segment from -0.25 to 0.25
            // around the centre.
            for (float x : {-0.75f, -0.25f, 0.25f, 0.75f})
                points.push_back(centre + QVector3D(x, 0, 0));
            placed.insert(addFiber(points, 0));
        }
    }
    renderer->copyDataToGPU();
    clearFrame();
    renderer->renderCurveIngredients(QStringLiteral("molecules"));
    EXPECT_NO_GL_ERROR("drawing");

    std::set<int> shown;
    for (const QVector4D& value : PixelReadback::readAttachment(core->fbo("molecules"), 3)) {
        // Cleared pixels hold -1, so only covered pixels contribute an id.
        if (value.x() >= 0.0f)
            shown.insert(int(value.x()));
    }
    // The size check gives a short message first; the set check names the missing fibres.
    EXPECT_EQ(placed.size(), shown.size());
    EXPECT_EQ(placed, shown);
}

TEST_F(FiberRendererGLTest, DrawingIntoAGlFramebufferLeavesTheDefaultOneBound)
{
    addType(2, 0.0f, {QVector4D(0, 0, 0, 2)});
    addFiber(pointsInRow(4), 0);
    renderer->copyDataToGPU();
    clearFrame();
    // Drawing by GL frame buffer name rather than by core name; afterwards the default frame
    // buffer must be bound again.
    renderer->renderCurveIngredients(core->fbo("molecules")->handle());
    GLint bound = -1;
    functions.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(0, bound);
    EXPECT_EQ(QVector4D(0, 1, 0, 1), pixel(3, pixelOf(QVector3D(-2.5f, 0, -50))));
    EXPECT_NO_GL_ERROR("drawing by name");
}

TEST_F(FiberRendererGLTest, CutPlaneRemovesSegmentsOfFlaggedPointsInFrontOfIt)
{
    addType(4, 0.0f, oneSphere);
    // Cut flag 1 marks every point as subject to the cutting plane; 5 points give 2 segments of 4
    // spheres.
    addFiber(pointsInRow(5), 0, 1.0f);
    renderer->copyDataToGPU();
    EXPECT_EQ(8u, spheresDrawn()) << "the initial plane removes nothing";
    // The fibre lies at scaled z -1; flipping the plane's first vector switches which side is
    // removed, so all segments go with one plane and return with the other.
    renderer->setCuttingPlane({QVector3D(0, 0, 1), QVector3D(0, 0, -2)});
    EXPECT_EQ(0u, spheresDrawn());
    renderer->setCuttingPlane({QVector3D(0, 0, -1), QVector3D(0, 0, -2)});
    EXPECT_EQ(8u, spheresDrawn());

    renderer->setCuttingPlane({QVector3D(0, 0, 1), QVector3D(0, 0, -2)});
    // Only point 1 stays unflagged, so segment 0, whose first point is flagged, is cut while
    // segment 1 remains.
    renderer->cullAwayAllFiberControlPointsButThese({1});
    EXPECT_EQ((std::vector<float>{1, 0, 1, 1, 1}), cutFlags());
    EXPECT_EQ(4u, spheresDrawn()) << "segment 1 starts at the kept point 1";
    // The draw count stays at 4 although the flags on the CPU change.
    renderer->hideAllFibers();
    EXPECT_EQ(4u, spheresDrawn()) << "hiding uploads nothing";
    // Resetting the cut brings both segments back.
    renderer->resetCut({0}, false);
    EXPECT_EQ(8u, spheresDrawn());
    EXPECT_NO_GL_ERROR("drawing");
}

TEST_F(FiberRendererGLTest, MissingProgramOrFrameBufferIsLoggedAndDrawsNothing)
{
    addType(4, 0.0f, oneSphere);
    addFiber(pointsInRow(5), 0);
    renderer->copyDataToGPU();
    // A bare core with a frame buffer but no drawing program, so both draws below fail at their
    // resource lookups.
    Tavrin bare(GLTestContext::context());
    bare.initializeGL();
    bare.setShaderPath(":/shaders");
    bare.addFbo("molecules");
    auto* lonely = new FiberRenderer(&bare);
    // Gives the lonely renderer control points so it holds data to draw.
    lonely->curveControlPoints = renderer->curveControlPoints;
    MessageCapture capture;
    lonely->renderCurveIngredients(QStringLiteral("molecules"));
    lonely->renderCurveIngredients(QStringLiteral("absent"));
    EXPECT_TRUE(capture.contains("\"rendercurveingredients\" no such shader"));
    EXPECT_TRUE(capture.contains("\"absent\" no such fbo"));
    EXPECT_NO_GL_ERROR("missing resources");
    delete lonely;
}

// ---------------------------------------------------------------------------------------------
// Queries, cut lists and flags
// ---------------------------------------------------------------------------------------------

TEST_F(FiberRendererGLTest, FilterNamesEachRunOfAFibreOnce)
{
    // Points of fibres 0, 0, 1, 0 of type 0, then fibre 2 of type 1.
    for (float fiber : {0.0f, 0.0f, 1.0f, 0.0f})
        renderer->curveControlPointInfos.emplace_back(fiber, 0.0f, 0.0f, 0.0f);
    renderer->curveControlPointInfos.emplace_back(2.0f, 1.0f, 0.0f, 0.0f);
    // Consecutive points of one fibre form a run named once, so fibre 0 appears twice around the
    // run of fibre 1; results follow point order, not the order of the requested types.
    EXPECT_EQ((std::vector<int>{0, 1, 0}), renderer->filterCurveInstances({0}));
    EXPECT_EQ((std::vector<int>{0, 1, 0, 2}), renderer->filterCurveInstances({1, 0}));
    EXPECT_TRUE(renderer->filterCurveInstances({}).empty());
    EXPECT_TRUE(renderer->filterCurveInstances({5}).empty());
}

// Scene scaling 1/3 together with the molecular scaling gives the factor applied to every returned
// position.
TEST_F(FiberRendererGLTest, InstanceQueriesUseTheMiddleControlPoint)
{
    SceneGraph graph(core.get());
    graph.setScaleFactor(1.0f / 3.0f);
    renderer->setSceneGraph(&graph);
    const float factor = scaling * float(graph.getSceneScaling());
    addType(4, 0.0f, oneSphere);
    addType(4, 0.0f, oneSphere);
    // Fibre 0 uses points 0 to 4, fibre 1 points 5 to 8, and fibre 2 points 9 to 11.
    addFiber(pointsInRow(5), 0);
    addFiber(pointsInRow(4, 30.0f), 1);
    addFiber(pointsInRow(3, 60.0f), 0);
    // Fibre 3 has a type but no control points and must be skipped.
    renderer->fiberInstanceTypes.push_back(0);
    renderer->fiberInstanceInfos.emplace_back();

    const std::vector<MoleculeInstance> ofType = renderer->getInstancesForType(0);
    ASSERT_EQ(2u, ofType.size()) << "fibre 3 has no control points";
    EXPECT_EQ(0, ofType[0].instanceId);
    // The middle point has index count / 2: index 2 of five (x = 0), index 2 of four (x = 5),
    // index 1 of three (x = 0).
    EXPECT_EQ(QVector3D(0, 0, -50) * factor, ofType[0].position);
    EXPECT_EQ(2, ofType[1].instanceId);
    EXPECT_EQ(QVector3D(0, 60, -50) * factor, ofType[1].position);
    EXPECT_FLOAT_EQ(0.01f, ofType[1].radius);
    EXPECT_EQ(QVector3D(5, 30, -50) * factor, renderer->getInstancesForType({1}, 1).front().position);
    // With a list of fibres, results follow the list, so fibre 2 comes first.
    EXPECT_EQ(2, renderer->getInstancesForType({2, 0}, 0).front().instanceId);

    // Among the fibres of type 0, fibre 2 at y = 60 is nearer to y = 50 than fibre 0 at y = 0.
    EXPECT_EQ(2, renderer->getClosestInstanceForType(0, QVector3D(0, 50, -50) * factor).instanceId);
    EXPECT_EQ(0, renderer->getClosestInstanceForType({0, 1}, 0, QVector3D(0, 50, -50) * factor).instanceId);
    // An unknown type gives an instance with id -1 rather than an empty result.
    EXPECT_EQ(-1, renderer->getClosestInstanceForType(7, QVector3D()).instanceId);
    // One representative per type: type 0 maps to fibre 2, the first listed of that type, and type
    // 1 maps to fibre 1.
    EXPECT_EQ((std::map<int, int>{{0, 2}, {1, 1}}), renderer->getFiberRepresentativesMap({2, 1, 0}));

    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), renderer->getControlPointsForFiberInstance(1));
    EXPECT_TRUE(renderer->getControlPointsForFiberInstance(9).empty());
    EXPECT_EQ(QVector3D(-15, 30, -50) * factor, renderer->getControlPointsPositionsForFiberInstance(1).front());
    EXPECT_EQ(QVector3D(-15, 30, -50) * factor, renderer->getFiberControlPointPositionScaled(5));

    EXPECT_TRUE(renderer->computeCutAtPosition(0, QVector3D(), QVector3D()).empty());
    EXPECT_TRUE(renderer->computeCutAtLastRepresentative({{0, 0}}, QVector3D(), QVector3D()).empty());
    EXPECT_TRUE(renderer->computeTakeAllInstances({{0, 0}}).empty());
    EXPECT_EQ(QVector3D(), renderer->getClosestRepresentativeInstancePosition(0, QVector3D(1, 1, 1)));
    EXPECT_FALSE(renderer->dataEmpty());
    // The scene graph lives on the stack, so the renderer must not keep pointing at it after the
    // test body ends.
    renderer->setSceneGraph(nullptr);
}

TEST_F(FiberRendererGLTest, CutListKeepsTheTypeWholeAndOtherPointsBeyondThePosition)
{
    addType(4, 0.0f, oneSphere);
    addType(4, 0.0f, oneSphere);
    // Fibre 0 holds points 0 to 2 at x 10, 20, 30, and fibre 1 holds points 3 to 5 at x 5, 25, 40.
    addFiber({QVector3D(10, 0, 0), QVector3D(20, 0, 0), QVector3D(30, 0, 0)}, 0);
    addFiber({QVector3D(5, 0, 0), QVector3D(25, 0, 0), QVector3D(40, 0, 0)}, 1);
    // The position is given in scene units, 22 Angstrom scaled.
    const QVector3D position(22 * scaling, 0, 0);
    // Type 0 keeps all of its points 0 to 2, plus points 4 and 5 of fibre 1 but not point 3 at x
    // 5.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5}),
              renderer->computeCutAtPosition_ControPoints(0, position, QVector3D()));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), renderer->computeCutAtPosition_ControPoints(1, position, QVector3D()));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}),
              renderer->computeCutAtPosition_ControPoints({1, 0}, position, QVector3D()));
}

// Highlights fibre 1, then clears and reloads with a single fibre, so the old id and the cut lists
// must not reach beyond the new arrays.
TEST_F(FiberRendererGLTest, CutListsAndHighlightsAreSafeAfterAClearedReload)
{
    addType(4, 0.0f, oneSphere);
    addType(4, 0.0f, oneSphere);
    addFiber(pointsInRow(6), 0);
    addFiber(pointsInRow(6, 10.0f), 1);
    renderer->copyDataToGPU();
    MoleculeInstance second;
    second.instanceId = 1;
    renderer->hightlightInstances({second});

    renderer->clearBuffers();
    EXPECT_TRUE(renderer->getLoadedFiberIngredients().empty());
    EXPECT_TRUE(renderer->getControlPointsForFiberInstance(1).empty());
    addType(4, 0.0f, oneSphere);
    addFiber(pointsInRow(4), 0);
    renderer->copyDataToGPU();

    MessageCapture capture;
    // Type 1 no longer exists after the reload; all four points of fibre 0 are kept and nothing is
    // logged.
    const std::vector<int> kept = renderer->computeCutAtPosition_ControPoints(1, QVector3D(), QVector3D());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), kept);
    renderer->cullAwayAllFiberControlPointsButThese(kept);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), cutFlags());
    EXPECT_TRUE(renderer->getInstancesForType(1).empty());
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
    // The earlier highlight did not survive the clear: one zero entry for the single fibre.
    EXPECT_EQ((std::vector<QVector4D>{QVector4D()}), renderer->fiberInstanceInfos);

    renderer->hightlightInstances({second});
    // A highlight of the stale fibre 1 is logged and ignored, and the draw still shows the one
    // segment.
    EXPECT_TRUE(capture.contains("FiberRenderer: hightlightInstances ignores fibre 1 of 1"));
    EXPECT_EQ(4u, spheresDrawn());
    EXPECT_NO_GL_ERROR("drawing after the reload");
}

TEST_F(FiberRendererGLTest, CutFlagsAndVisibilityPerPointFibreAndType)
{
    addType(4, 0.0f, oneSphere);
    addType(4, 0.0f, oneSphere);
    // Three fibres of two points: fibre 0 uses points 0 and 1, fibre 1 points 2 and 3, and fibre 2
    // points 4 and 5.
    addFiber(pointsInRow(2), 0);
    addFiber(pointsInRow(2), 1);
    addFiber(pointsInRow(2), 0);

    // Culling all fibres except 0 and 2 flags only fibre 1's points.
    renderer->cullAwayAllFibersButThese({0, 2});
    EXPECT_EQ((std::vector<float>{0, 0, 1, 1, 0, 0}), cutFlags());
    renderer->setVisibilityForAllFibers(3.0f);
    // Type 1 contains only fibre 1, so only points 2 and 3 change.
    renderer->setVisibilityForFiberTypes({1}, 0.0f);
    EXPECT_EQ((std::vector<float>{3, 3, 0, 0, 3, 3}), cutFlags());
    renderer->setVisibilityForFiberInstances({2}, 5.0f);
    // The more specific calls overwrite: fibre 2's points become 5, and then point 0 alone becomes
    // 6.
    renderer->setVisibilityForFiberControlPoints({0}, 6.0f);
    EXPECT_EQ((std::vector<float>{6, 3, 0, 0, 5, 5}), cutFlags());
    renderer->resetCut({0}, true);
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0, 0, 0}), cutFlags());
    renderer->hideAllFibers();
    // Hiding sets the flag of every point to 2.
    EXPECT_EQ((std::vector<float>{2, 2, 2, 2, 2, 2}), cutFlags());
}

TEST_F(FiberRendererGLTest, BadIdsAreLoggedAndSkipped)
{
    addType(4, 0.0f, oneSphere);
    addFiber(pointsInRow(3), 0);
    // A map entry naming a control point that the arrays do not hold.
    renderer->fiberInstanceControlPoints[0].push_back(17);
    MessageCapture capture;

    // Out-of-range ids -1 and 3 are logged and skipped, while point 1 is still set.
    renderer->setVisibilityForFiberControlPoints({-1, 1, 3}, 4.0f);
    EXPECT_EQ((std::vector<float>{0, 4, 0}), cutFlags());
    // Point 9 is skipped and point 2 is kept; the expected messages report 9 and the stray 17
    // under setVisibilityForFiberControlPoints.
    renderer->cullAwayAllFiberControlPointsButThese({9, 2});
    EXPECT_EQ((std::vector<float>{1, 1, 0}), cutFlags());
    // Fibre 4 has no control points and is logged; fibre 0's three points all get 7.
    renderer->setVisibilityForFiberInstances({0, 4}, 7.0f);
    EXPECT_EQ((std::vector<float>{7, 7, 7}), cutFlags());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), renderer->computeCutAtPosition_ControPoints(0, QVector3D(), QVector3D()));
    EXPECT_EQ(QVector3D(), renderer->getFiberControlPointPositionScaled(3));
    EXPECT_TRUE(renderer->getInstancesForType({5, -2}, 0).empty());
    EXPECT_TRUE(renderer->getFiberRepresentativesMap({6}).empty());
    MoleculeInstance none;
    // A default-constructed instance, reported in the log as fibre -1.
    renderer->hightlightInstances({none});

    for (const char* text : {"FiberRenderer: setVisibilityForFiberControlPoints ignores control point -1 of 3",
                             "FiberRenderer: setVisibilityForFiberControlPoints ignores control point 3 of 3",
                             "FiberRenderer: setVisibilityForFiberControlPoints ignores control point 9 of 3",
                             "FiberRenderer: setVisibilityForFiberControlPoints ignores control point 17 of 3",
                             "FiberRenderer: setVisibilityForFiberInstances ignores fibre 4 without control points",
                             "FiberRenderer: computeCutAtPosition_ControPoints ignores control point 17 of 3",
                             "FiberRenderer: getFiberControlPointPositionScaled ignores control point 3 of 3",
                             "FiberRenderer: getInstancesForType ignores fibre 5 of 1",
                             "FiberRenderer: getInstancesForType ignores fibre -2 of 1",
                             "FiberRenderer: getFiberRepresentativesMap ignores fibre 6 of 1",
                             "FiberRenderer: hightlightInstances ignores fibre -1 of 1"})
        EXPECT_TRUE(capture.contains(text)) << text << "\n" << capture.texts().join('\n').toStdString();
}

TEST_F(FiberRendererGLTest, HighlightsAddUpAndAnEmptyListClearsThem)
{
    addType(4, 0.0f, oneSphere);
    // Fibres of two points draw nothing, but their instance infos are still uploaded.
    for (int k = 0; k < 3; ++k)
        addFiber(pointsInRow(2), 0);
    renderer->copyDataToGPU();
    const auto highlightsOnTheGpu = [this] {
        std::vector<QVector4D> values(3);
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, renderer->getFiberInstanceInfosGPUBuffer());
        // Three vec4 infos, 48 bytes, read straight from the renderer's GPU buffer.
        functions.glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 48, values.data());
        functions.glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return values;
    };
    MoleculeInstance first;
    first.instanceId = 0;
    MoleculeInstance third;
    third.instanceId = 2;
    renderer->hightlightInstances({first});
    // A second call adds to the highlights instead of replacing them, so fibres 0 and 2 both have
    // x = 1.
    renderer->hightlightInstances({third});
    EXPECT_TRUE(renderer->getSomethingIsHighlighted());
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(1, 0, 0, 0), QVector4D(), QVector4D(1, 0, 0, 0)}),
              highlightsOnTheGpu());
    // An empty list clears every highlight, on the CPU flag and in the GPU buffer.
    renderer->hightlightInstances({});
    EXPECT_FALSE(renderer->getSomethingIsHighlighted());
    EXPECT_EQ((std::vector<QVector4D>{QVector4D(), QVector4D(), QVector4D()}), highlightsOnTheGpu());
}

// ---------------------------------------------------------------------------------------------
// Dump
// ---------------------------------------------------------------------------------------------

TEST_F(FiberRendererGLTest, DumpMatchesByteForByte)
{
    // An empty renderer dumps only a zero int32 record count.
    EXPECT_EQ(QByteArray(4, '\0'), dumpOf(*renderer));

    addType(4, 0.0f, {QVector4D(1, 0, 0, 0.5f)});
    addType(4, 0.0f, {QVector4D(0, 2, 0, 1.5f)});
    addFiber({QVector3D(10, 20, 30), QVector3D(-1, -2, -3)}, 0);
    QByteArray expected;
    TestFiles::appendInt32(expected, 4);
    // The expected records pair each control point with each type's sphere: (10, 20, 30) plus
    // offset (1, 0, 0) gives (11, 20, 30) with w 1.5, one more than the given radius 0.5.
    const float values[4][4] = {{11, 20, 30, 1.5f}, {10, 22, 30, 2.5f}, {0, -2, -3, 1.5f}, {-1, 0, -3, 2.5f}};
    for (const auto& sphere : values) {
        for (float value : sphere)
            TestFiles::appendFloat(expected, value);
        // Each record ends with an int32 0 after its four floats.
        TestFiles::appendInt32(expected, 0);
    }
    // Comparing hex strings makes a mismatch show the differing bytes.
    EXPECT_EQ(expected.toHex().toStdString(), dumpOf(*renderer).toHex().toStdString());
}

} // namespace
