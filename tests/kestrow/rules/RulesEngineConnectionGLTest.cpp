// Connection rules thread a curve through every instance of the child ingredient and make it the
// poly-line skeleton of their model; the run always ends with the model's collision exclusion
// lifted.
#include "RulesEngineGLFixture.h"

#include "modeling/skeletons/PointSkeleton.h"
#include "modeling/skeletons/PolyLineSkeleton.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtMath>

namespace {

class RulesEngineConnectionGLTest : public RulesEngineGLTest
{
protected:
    // count B instances on a ring of radius 0.1 around the origin, one A at the centre, under a
    // scene model; returns the B positions.
    QList<QVector3D> placeRing(int count)
    {
        scene = addModel(new PointSkeleton(), {});
        placeProtein(referenceA, QVector3D(0, 0, 0), scene);
        QList<QVector3D> positions;
        for (int i = 0; i < count; ++i) {
            const float angle = 2.0f * float(M_PI) * float(i) / float(count);
            positions.append(QVector3D(0.1f * std::cos(angle), 0.1f * std::sin(angle), 0));
            placeProtein(referenceB, positions.last(), scene);
        }
        return positions;
    }

    ModelingRule* connectionRule()
    {
        return makeRule(QStringLiteral("A"), QStringLiteral("B"), 3);
    }

    // The lines the manager exports as the RNA file, empty when it wrote none.
    QStringList exportedRnaLines()
    {
        QTemporaryDir directory;
        const QString rnaFile = directory.filePath("rna.txt");
        manager->exportRna(rnaFile);
        QFile exported(rnaFile);
        if (!directory.isValid() || !exported.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(exported.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    SkeletalModel* scene = nullptr;
};

bool curvePassesThrough(const QList<QVector3D>& curve, QVector3D point)
{
    for (const QVector3D& onCurve : curve) {
        if (onCurve.distanceToPoint(point) < 1e-5f)
            return true;
    }
    return false;
}

} // namespace

TEST_F(RulesEngineConnectionGLTest, BuildsAPolyLineThroughEveryChildInstance)
{
    const QList<QVector3D> ring = placeRing(12);
    ModelingRule* rule = connectionRule();
    SkeletalModel* host = addModel(nullptr, {rule});

    auto* polyLine = dynamic_cast<PolyLineSkeleton*>(host->getSkeleton());
    ASSERT_NE(polyLine, nullptr);
    // The curve runs through the instances in nearest-neighbour order, interpolated with two points
    // per segment; its ends leave out the first and the last two instances of that order.
    EXPECT_EQ(polyLine->getPoints().size(), 2 * (ring.size() - 3));
    int passed = 0;
    for (const QVector3D& position : ring)
        passed += curvePassesThrough(polyLine->getPoints(), position) ? 1 : 0;
    EXPECT_EQ(passed, ring.size() - 3);
    EXPECT_EQ(rule->getCreatedCount(), 1);
    EXPECT_FALSE(host->isCollisionExcluded());

    // Without obstacles the skeleton's curve is the RNA line that is drawn and exported: one line
    // per point.
    EXPECT_EQ(manager->getRnaPoints().toList(), polyLine->getPoints());
    EXPECT_EQ(exportedRnaLines().size(), polyLine->getPoints().size());
}

// The RNA line that is drawn and exported is the curve as the generator made it; only the skeleton
// is pushed out of the obstacle ingredients (types 16 and 17).
TEST_F(RulesEngineConnectionGLTest, RnaPointsAreTheGeneratedCurveWhileTheSkeletonAvoidsObstacles)
{
    const QList<QVector3D> ring = placeRing(12);
    renderer->proteinBoundingSpheresRadii.resize(17, 40.0f);
    SceneRuleElement* obstacle = addReference(QStringLiteral("OBSTACLE"), 16);
    // Just beside every B instance, so the curve through them runs inside the obstacles.
    for (const QVector3D& position : ring)
        placeProtein(obstacle, position + QVector3D(0.003f, 0, 0), scene);
    QSignalSpy generated(curves.get(), &CurveGenerator::curvePointsGenerated);
    ModelingRule* rule = connectionRule();
    SkeletalModel* host = addModel(nullptr, {rule});

    ASSERT_EQ(generated.count(), 1);
    const QVector<QVector3D> curve = generated.first().first().value<QVector<QVector3D>>();
    auto* polyLine = dynamic_cast<PolyLineSkeleton*>(host->getSkeleton());
    ASSERT_NE(polyLine, nullptr);
    ASSERT_EQ(polyLine->getPoints().size(), curve.size());
    ASSERT_NE(polyLine->getPoints(), curve.toList()) << "no curve point was pushed out of an obstacle";
    EXPECT_EQ(manager->getRnaPoints(), curve);

    const QStringList lines = exportedRnaLines();
    ASSERT_EQ(lines.size(), curve.size());
    for (int i = 0; i < curve.size(); ++i) {
        const QStringList coordinates = lines[i].split(' ');
        ASSERT_EQ(coordinates.size(), 3) << lines[i].toStdString();
        const QVector3D written(coordinates[0].toFloat(), coordinates[1].toFloat(), coordinates[2].toFloat());
        EXPECT_LT(written.distanceToPoint(curve[i]), 1e-5f) << i;
    }
}

TEST_F(RulesEngineConnectionGLTest, ReusesThePolyLineAndLiftsTheExclusionOfTheModelAndItsAncestors)
{
    placeRing(12);
    ModelingRule* rule = connectionRule();
    auto* polyLine = new PolyLineSkeleton({QVector3D(0.2f, 0, 0), QVector3D(0.25f, 0, 0)});
    SkeletalModel* host = addModel(polyLine, {rule}, false);
    scene->addChild(rule, host);

    manager->applyRuleToModel(rule, host);

    EXPECT_EQ(host->getSkeleton(), polyLine);
    EXPECT_EQ(polyLine->getPoints().size(), 2 * (12 - 3));
    EXPECT_FALSE(host->isCollisionExcluded());
    EXPECT_FALSE(scene->isCollisionExcluded());
}

TEST_F(RulesEngineConnectionGLTest, ModelWithAnotherSkeletonKindIsSkippedWithALogLine)
{
    placeRing(6);
    ModelingRule* rule = connectionRule();
    auto* point = new PointSkeleton();
    SkeletalModel* host = addModel(point, {rule}, false);
    MessageCapture capture;

    manager->applyRuleToModel(rule, host);

    EXPECT_EQ(host->getSkeleton(), point);
    EXPECT_EQ(rule->getCreatedCount(), 0);
    EXPECT_FALSE(host->isCollisionExcluded());
    bool logged = false;
    for (const QString& text : capture.texts())
        logged = logged || text.contains(QStringLiteral("not a poly-line"));
    EXPECT_TRUE(logged) << capture.texts().join('\n').toStdString();
}

TEST_F(RulesEngineConnectionGLTest, OneConnectionEndsTheRunWhateverTheNumberOfParents)
{
    placeRing(6);
    placeProtein(referenceA, QVector3D(0, 0.05f, 0), scene);
    placeProtein(referenceA, QVector3D(0, -0.05f, 0), scene);
    ModelingRule* rule = connectionRule();
    SkeletalModel* host = addModel(nullptr, {rule});
    // Every A instance seeds the queue, but the first connection ends the run.
    EXPECT_EQ(rule->getCreatedCount(), 1);
    EXPECT_NE(host->getSkeleton(), nullptr);
}

TEST_F(RulesEngineConnectionGLTest, RepeatedConnectionsShuffleDifferently)
{
    placeRing(40);
    ModelingRule* rule = connectionRule();
    SkeletalModel* host = addModel(new PolyLineSkeleton({QVector3D(0.2f, 0, 0), QVector3D(0.25f, 0, 0)}), {rule},
                                   false);
    auto* polyLine = static_cast<PolyLineSkeleton*>(host->getSkeleton());
    QSet<QString> curves;
    for (int run = 0; run < 5; ++run) {
        manager->applyRuleToModel(rule, host);
        QString curve;
        for (const QVector3D& point : polyLine->getPoints())
            curve += QStringLiteral("%1 %2 %3;").arg(point.x()).arg(point.y()).arg(point.z());
        curves.insert(curve);
    }
    EXPECT_GT(curves.size(), 1);
}
