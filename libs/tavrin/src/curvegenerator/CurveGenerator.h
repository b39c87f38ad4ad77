#pragma once

// Turns an unordered cloud of points into a smooth RNA-like curve, in four stages that the
// settings form and the overlay panel run one by one or all at once:
//   1. backbone: greedy nearest-neighbour ordering of the points
//   2. Catmull-Rom interpolation of the backbone
//   3. recursive midpoint displacement of the interpolated backbone
//   4. Catmull-Rom interpolation of the displaced points
// compute() runs stages 1 and 2 for the rules engine without touching the stage lists, and
// announces its curve like the stages do.
// The random source is the process-wide qsrand/qrand generator (integers 0..32767).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QVector3D>

class Tavrin;
class CurveGeneratorWidget;

class CurveGenerator : public QObject
{
    Q_OBJECT
public:
    explicit CurveGenerator(Tavrin* core);
    ~CurveGenerator() override;

    // Curve pipeline of the rules engine: points near the origin, ordered and interpolated.
    QVector<QVector3D> compute(QVector<QVector3D> points);

    // Points of a text file under the current directory, "x y z" per line.
    QVector<QVector3D> loadPoints(QString fileName);
    QVector<QVector3D> generateRNABackbone(QVector<QVector3D> points);
    QVector<QVector3D> generateNeighbors(QVector<QVector3D> points);

    // Appends count points of the Catmull-Rom segment between controlPoints[1] and [2].
    bool generatePathCubic(QVector<QVector3D>& out, QVector<QVector3D> controlPoints, int count);
    QVector3D mixCatmullRom(QVector3D p0, QVector3D p1, QVector3D p2, QVector3D p3, double t);
    double mix(double y0, double y1, double y2, double y3, double t);
    QVector3D mix(QVector3D p0, QVector3D p1, QVector3D p2, QVector3D p3, double t);

    // Appends the displaced interior points between a and b, in order from a to b.
    void midpointDisplacement(QVector3D a, QVector3D b, QVector<QVector3D>& out, float roughness,
                              float minDistance);
    // Biased random walk from start towards end, appended to path.
    bool generatePath(QVector<QVector3D>& path, QVector3D start, QVector3D end, int seed, float stepLength);

    void generateAllHandler();
    void generateRBABackboneHandler();
    void interpolatBackboneHandler();
    void midpointDisplacementHandler();
    void interpolateDisplacedPointsHandler();

    int getSeed() const;
    void setSeed(int value);
    float getRoughness() const;
    void setRoughness(float value);
    float getMidpointDistance() const;
    void setMidpointDistance(float value);
    int getNumPointsInsertedA() const;
    void setNumPointsInsertedA(int value);
    int getNumPointsInsertedB() const;
    void setNumPointsInsertedB(int value);

    void createWidget();
    CurveGeneratorWidget* getWidget();
    // Draws the panel "Curve Generator" into the current Dear ImGui frame.
    void createImGui();

    // Bounds of one displacement run: however the settings are chosen, it ends, and its points,
    // times up to 99 per segment in the last interpolation, still fit in memory.
    static constexpr float minimumRoughness = 1.0f;
    static constexpr float minimumMidpointDistance = 1e-4f;
    static constexpr int maximumDisplacementDepth = 16;
    static constexpr int maximumDisplacedPoints = 250000;
    // Bound of one random walk.
    static constexpr int maximumPathSteps = 1000000;

signals:
    void curvePointsGenerated(QVector<QVector3D> points);

private:
    struct DisplacementRun
    {
        float roughness;
        float minDistance;
        QVector<QVector3D>* out;
        int appended = 0;
        bool limited = false;
    };

    float randomFloat();
    QVector3D randomOnSphericalCap(QVector3D axis, float angle);

    QVector<QVector3D> interpolate(const QVector<QVector3D>& points, int pointsPerSegment);
    // The backbone of the point file; pointCount is set to the number of points the file gave.
    QVector<QVector3D> loadBackbone(int& pointCount);
    void displace(QVector3D a, QVector3D b, DisplacementRun& run, int depth);
    void reportLimitedRun(const DisplacementRun& run) const;
    void computeInterpolatedBackbone();
    void computeDisplacedPoints();
    void computeInterpolatedDisplacedPoints();
    // A warning for a run that emits fewer than two points, with the first non-empty shortfall.
    void warnWhenNothingDrawn(const char* run, const QVector<QVector3D>& emitted, const QStringList& shortfalls) const;
    QString pointFileShortfall(int pointCount, int needed) const;
    QString backboneShortfall() const;
    QString interpolatedBackboneShortfall() const;
    QString displacedPointsShortfall() const;

    float pathLengthScale = 400.0f;
    float roughness = 2.0f;
    int seed = 8989;
    int numPointsInsertedA = 2;
    int numPointsInsertedB = 4;
    float midpointDistance = 0.005f;
    CurveGeneratorWidget* widget = nullptr;
    QVector<QVector3D> backbonePoints;
    QVector<QVector3D> interpolatedBackbonePoints;
    QVector<QVector3D> displacedPoints;
    QVector<QVector3D> interpolatedDisplacedPoints;
};
