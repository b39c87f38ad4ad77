#pragma once

#include <QOpenGLFunctions_4_3_Core>
#include <QString>
#include <QVector4D>
#include <vector>

class QOpenGLShader;
class QOpenGLShaderProgram;
class Tavrin;

// K-means on the graphics card: reduces the atom spheres of one structure to k proxy spheres in a
// fixed number of iterations of an assignment pass and an update pass. Needs the core object's
// context current on the calling thread, at construction, for every call and at destruction.
class KMeansClustering
{
public:
    explicit KMeansClustering(Tavrin* core);
    ~KMeansClustering();
    KMeansClustering(const KMeansClustering&) = delete;
    KMeansClustering& operator=(const KMeansClustering&) = delete;

    // The k centroids in centroid order, each with w = 1 (a centroid that no point chose keeps
    // its seed); empty for no points, k below 1 or when the programs did not link.
    std::vector<QVector4D> cluster(std::vector<QVector4D> points, int k);

private:
    QOpenGLShaderProgram* buildProgram(const QString& file, QOpenGLShader*& shader);
    std::vector<QVector4D> pickSeeds(const std::vector<QVector4D>& points, int k) const;
    void upload(const std::vector<QVector4D>& points, const std::vector<QVector4D>& seeds);
    void runPass(QOpenGLShaderProgram* program, int pointCount, int centroidCount, int groupCount);
    std::vector<QVector4D> readCentroids(int k);

    Tavrin* core = nullptr;
    QOpenGLShaderProgram* findCentroidProgram = nullptr;
    QOpenGLShader* findCentroidShader = nullptr;
    QOpenGLShaderProgram* updateCentroidProgram = nullptr;
    QOpenGLShader* updateCentroidShader = nullptr;
    GLuint pointBuffer = 0;
    GLuint centroidBuffer = 0;
    GLuint membershipBuffer = 0;
};
