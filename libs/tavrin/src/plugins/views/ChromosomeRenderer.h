#pragma once

#include "core/GLName.h"
#include "core/MViewPlugin.h"

#include <QMatrix4x4>
#include <QPoint>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <array>
#include <vector>

// Shows a genome structure as chromosome territories: reads chromosome centres, loci, territory
// blob distances and directions and territory colours from text files, keeps the loci that
// outline each territory, uploads everything into storage buffers and draws the territories with
// the tessellation program "renderterritories" into colour attachments 0 to 4 of the view's
// frame buffer.
//   - construction and GPU buffers
//   - loading the text files
//   - drawing
class ChromosomeRenderer : public MViewPlugin
{
    Q_OBJECT
public:
    explicit ChromosomeRenderer(Tavrin* core);
    ~ChromosomeRenderer() override;

    void render() override;
    void setCameraPosition(QVector3D position) override;

    void loadTerritories();
    void loadTerritoryPositions(QString path);
    void loadLociPositions(QString path);
    void loadLociIndices(QString path);
    void loadTerritoryBlobsDistances(QString path);
    void loadTerritoryBlobsDirections(QString path);
    void loadTerritoryColors(QString path);

    void setFixedCamera(bool fixed);
    void setScale(float value);
    float getScale() const;
    void setScreenSize(QVector2D size);
    void setMousePosition(QPoint position);
    QPoint getMousePosition() const;

protected:
    void createGPUBuffers();
    void copyDataToGPU();
    void resetIndirectCommandBuffer();
    void renderTerritories();

private:
    enum Buffer { Centres, Loci, LociRanges, BlobDistances, BlobDirections, Colours, DrawCommand, BufferCount };

    static QString inWorkingDirectory(const QString& path);
    void setUniforms();

    // Maps every point to (0, 0, 0, 1): all elements 0 but the last.
    QMatrix4x4 fixedMatrix;
    float scale = 1.0f;
    QVector3D rendererCameraPosition;
    QVector2D windowSize;
    std::array<GLName, BufferCount> buffers;
    std::vector<QVector4D> chromosomeCentres;
    std::vector<QVector4D> loci;
    std::vector<QVector2D> lociRanges;
    std::vector<float> distanceThresholds;
    std::vector<float> blobDistances;
    std::vector<QVector4D> blobDirections;
    std::vector<QVector4D> territoryColors;
    bool fixedCamera = false;
    QPoint mousePosition;
};
