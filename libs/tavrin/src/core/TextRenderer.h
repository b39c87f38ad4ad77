#pragma once

// Text drawn with glyphs rasterised by FreeType, cached per character and pixel size.
//   - construction and settings
//   - screen-space text, centred labels and boxes
//   - labels pinned to a scene position
//   - debug text and wireframes
//   - measuring

#include "core/CharacterInfo.h"
#include "core/GLName.h"
#include "core/MPlugin.h"

#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLBuffer>
#include <QSet>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <vector>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_StrokerRec_;

class TextRenderer : public MPlugin
{
    Q_OBJECT
public:
    // The font file is a setting: any face FreeType opens serves. Without one, nothing is drawn.
    explicit TextRenderer(Tavrin* core, QString fontFile = defaultFontFile());
    ~TextRenderer() override;

    static QString defaultFontFile();

    // Position in [0, 1] of the render size: the pen on the baseline of the first character.
    void drawText(QString text, QVector2D position, QVector4D color, int pixelSize, int labelRegionId, bool drawBox);
    void drawText(QString text, QVector2D position, QVector4D color, bool drawBox);
    void drawLabel(QString text, QVector2D position, QVector4D textColor, QVector4D boxColor, int labelRegionId,
                   int pixelSize, bool drawStroke);
    void drawLabelBox(QVector2D position, int width, int height, QVector2D padding, QVector4D boxColor,
                      int labelRegionId);
    void drawLabel3D(QString text, QVector3D position, int labelRegionId, QVector4D textColor, QVector4D boxColor,
                     int level, QMatrix4x4 modelview, QMatrix4x4 projection, unsigned viewPosTexture,
                     unsigned regionsIdTexture);
    void drawLabelBox3D(QVector3D position, int labelRegionId, float width, int level, float scale,
                        QVector4D boxColor, QMatrix4x4 modelview, QMatrix4x4 projection, unsigned viewPosTexture,
                        unsigned regionsIdTexture);
    void drawDebugText(std::vector<QString> lines, QOpenGLFramebufferObject* target);
    void renderDebugWireFrame(QVector2D position, int width, int height);
    void renderDebugWireFrame(QVector2D position, int width, int height, bool isChar, QVector2D offset);

    int getTextWidth(QString text, int pixelSize);
    float computeLabelWidth(QString text, int pixelSize);
    int getRowHeight(int pixelSize, QChar c);

    void setCombineWithScene(bool value);
    void setDrawDebugLabels(bool value);
    void setLabelSizes(std::vector<int> sizes);

private:
    void createBuffers();
    void openFont(const QString& fontFile);
    void registerShaders();
    // Labels are drawn every frame: a problem with them is logged the first time only.
    void warnOnce(const QString& message);
    // True when glyphs of this size can be rasterised, that is a font face is open.
    bool canRasterise(int pixelSize);
    bool isKnownLevel(int level);
    CharacterInfo fetchCharInfo(quint16 c, int pixelSize);
    GLName createOutlineTexture(quint16 c);
    QOpenGLShaderProgram* useProgram(const char* name);
    void bindQuad(QOpenGLShaderProgram* program, const char* attribute);
    void releaseQuad(QOpenGLShaderProgram* program, const char* attribute);
    void drawGlyphRun(const QString& text, QVector2D pen, QVector4D textColor, int pixelSize, int labelRegionId,
                      bool stroked, bool drawStroke);

    // Scene units per glyph pixel of the 3D labels: a 300-pixel glyph is 0.03 units tall, about the
    // size of a protein at the modeling scene's molecular scale.
    float labelScale = 0.0001f;
    QOpenGLBuffer quadBuffer;
    QOpenGLBuffer wireframeBuffer;
    QMap<quint16, QMap<int, CharacterInfo>> glyphCache;
    // Owners of the cached glyphs' textures, which the cache entries name.
    std::vector<GLName> glyphTextures;
    std::vector<int> labelSizes;
    FT_LibraryRec_* ftLibrary = nullptr;
    FT_FaceRec_* ftFace = nullptr;
    FT_StrokerRec_* ftStroker = nullptr;
    int defaultPixelSize = 30;
    bool combineWithScene = false;
    bool drawDebugLabels = false;

    QString fontFile;
    QSet<QString> reportedWarnings;
};
