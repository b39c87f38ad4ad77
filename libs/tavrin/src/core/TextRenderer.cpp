// TextRenderer
//   - the glyph bitmap dump for the debug log
//   - construction: buffers, FreeType, programs; destruction
//   - glyph cache: rasterising a character at a pixel size
//   - screen-space text, labels and boxes
//   - 3D labels and boxes
//   - debug text and wireframes
//   - measuring and settings

#include "core/TextRenderer.h"

#include "core/Tavrin.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace {

// Registered under these names in registerShaders and looked up by the same names in useProgram,
// so the two places must agree.
const char* const textProgram = "label-text-rendering-new";
const char* const text3dProgram = "label-text-rendering-3d";
const char* const boxProgram = "label-box-rendering-new";
const char* const box3dProgram = "label-box-rendering-3d";
const char* const wireframeProgram = "debug-wireframe";

// Stroke radius of the glyph outlines: a quarter pixel in 26.6 fixed point.
const FT_Fixed outlineRadius = 16;

// FreeType rows may be padded or stored bottom-up (negative pitch); the upload wants tight rows, top first.
QByteArray tightRows(const FT_Bitmap& bitmap)
{
    const int width = int(bitmap.width);
    const int rows = int(bitmap.rows);
    // The result is always width × rows bytes, zero-filled, so a glyph with a null buffer still
    // uploads a blank image of the right size.
    QByteArray pixels(width * rows, '\0');
    if (!bitmap.buffer)
        return pixels;
    const int pitch = bitmap.pitch;
    // With a negative pitch the top row is the last one in memory, e.g. rows 3 and pitch -8 start
    // at buffer + 16 and step back 8 bytes per row; only width bytes are copied, so with width 5
    // and pitch 8 the 3 padding bytes are dropped.
    const unsigned char* firstRow = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (rows - 1);
    for (int row = 0; row < rows; ++row)
        memcpy(pixels.data() + row * width, firstRow + row * pitch, size_t(width));
    return pixels;
}

// A single-channel texture of the bitmap's coverage; leaves no texture bound and the unpack state as found.
GLName uploadCoverage(QOpenGLFunctions_4_3_Core* gl, const FT_Bitmap& bitmap, bool mipmaps)
{
    const QByteArray pixels = tightRows(bitmap);
    GLint previousAlignment = 4;
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    // Tight rows of odd width, such as 5 bytes, would otherwise be read as if each row were padded
    // to the default 4-byte alignment.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLName texture(GLName::Kind::Texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, GLsizei(bitmap.width), GLsizei(bitmap.rows), 0, GL_RED,
                     GL_UNSIGNED_BYTE, pixels.constData());
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Blank glyphs (a space) have no image to build mipmaps from.
    if (mipmaps && bitmap.width > 0 && bitmap.rows > 0)
        gl->glGenerateMipmap(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    return texture;
}

} // namespace

// Draws a glyph bitmap into the debug log, "#" for covered pixels, top row first. Nothing in the
// program calls it; it has external linkage only so that a test can.
void printOutCharacter(FT_Bitmap* bitmap)
{
    if (!bitmap)
        return;
    qDebug("pitch=%d size=%dx%d\n", bitmap->pitch, int(bitmap->rows), int(bitmap->width));
    if (!bitmap->buffer)
        return;
    const int rows = int(bitmap->rows);
    const int pitch = bitmap->pitch;
    // A negative pitch stores the rows bottom-up: the top row is the last one in memory.
    const unsigned char* row = pitch >= 0 ? bitmap->buffer : bitmap->buffer - pitch * (rows - 1);
    // The row pointer moves by pitch, which walks back through memory when the pitch is negative.
    for (int y = 0; y < rows; ++y, row += pitch) {
        QByteArray line(int(bitmap->width), ' ');
        for (int x = 0; x < line.size(); ++x) {
            // Any coverage above zero, however faint, prints as covered.
            if (row[x] != 0)
                line[x] = '#';
        }
        qDebug("%s", line.constData());
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

TextRenderer::TextRenderer(Tavrin* core, QString fontFile)
    : MPlugin(core)
    , quadBuffer(QOpenGLBuffer::VertexBuffer)
    , wireframeBuffer(QOpenGLBuffer::VertexBuffer)
    , fontFile(fontFile)
{
    // The buffers are created first, and QOpenGLBuffer::create needs a current OpenGL context, so
    // the renderer must be built while one is current.
    createBuffers();
    // A failure here leaves the FreeType handles null, which canRasterise and the destructor test.
    openFont(fontFile);
    defaultPixelSize = 30;
    // drawLabel3D indexes this list by level: level 0 gives 300-pixel glyphs and level 2 gives
    // 400.
    labelSizes = {300, 200, 400, 800, 1600, 3200};
    registerShaders();
}

TextRenderer::~TextRenderer()
{
    // The stroker and the face are made from the library, so they are released before the library
    // itself.
    if (ftStroker)
        FT_Stroker_Done(ftStroker);
    if (ftFace)
        FT_Done_Face(ftFace);
    if (ftLibrary)
        FT_Done_FreeType(ftLibrary);
}

QString TextRenderer::defaultFontFile()
{
    // If no font exists at this path, openFont leaves ftFace null and every draw call is skipped
    // with a one-time warning.
    return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

void TextRenderer::createBuffers()
{
    // Vertices are (x, y, u, v) with u, v equal to x, y.
    const float quad[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    // The unit square's outline and its diagonal from bottom right to top left, as line segments.
    const float wireframe[] = {0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1,
                               1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1};
    // Each vertex is four floats, which bindQuad and renderDebugWireFrame read with tuple size 4
    // and stride 0; the quad's vertex order lets a 4-vertex triangle strip cover the square.
    quadBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    quadBuffer.create();
    quadBuffer.bind();
    quadBuffer.allocate(quad, sizeof(quad));
    quadBuffer.release();
    wireframeBuffer.setUsagePattern(QOpenGLBuffer::DynamicDraw);
    wireframeBuffer.create();
    wireframeBuffer.bind();
    wireframeBuffer.allocate(wireframe, sizeof(wireframe));
    wireframeBuffer.release();
}

void TextRenderer::openFont(const QString& file)
{
    // Each failure resets its handle to null, because later code tests only for null and not for
    // what FreeType left in it.
    if (FT_Init_FreeType(&ftLibrary) != 0) {
        ftLibrary = nullptr;
        qDebug() << "something's fucked";
    }
    qDebug() << "FreeType Library Initialized.";
    if (!ftLibrary)
        return;

    // QFile::encodeName gives the file-system encoding that FreeType's C path argument expects;
    // face index 0 is the first face in the file.
    const FT_Error error = FT_New_Face(ftLibrary, QFile::encodeName(file).constData(), 0, &ftFace);
    if (error != 0) {
        ftFace = nullptr;
        if (error == FT_Err_Unknown_File_Format)
            qDebug() << "font opened but something WRONG happened anyway";
        else
            qDebug() << "font file probably couldn't be loaded";
    }
    if (FT_Stroker_New(ftLibrary, &ftStroker) != 0)
        ftStroker = nullptr;
}

void TextRenderer::registerShaders()
{
    // Each call pairs a program name with a vertex shader and a fragment shader file; the drawing
    // code later fetches the program by that name through core->shader.
    core->addShader("label-text-rendering", "effects/labeling/fullscreenrect-uvs.vs", "effects/labeling/text-shader.fs");
    core->addShader(textProgram, "effects/labeling/text.vs", "effects/labeling/text-shader.fs");
    core->addShader(text3dProgram, "effects/labeling/text-3d.vs", "effects/labeling/text-shader.fs");
    core->addShader("label-box-rendering", "effects/labeling/fullscreenrect.vs", "effects/labeling/white-shader.fs");
    core->addShader(boxProgram, "effects/labeling/box.vs", "effects/labeling/white-shader.fs");
    core->addShader(box3dProgram, "effects/labeling/text-box-3d.vs", "effects/labeling/white-shader.fs");
    core->addShader(wireframeProgram, "effects/labeling/debug-wireframe.vs", "effects/labeling/debug-wireframe.fs");
}

// ---------------------------------------------------------------------------------------------
// Glyph cache

void TextRenderer::warnOnce(const QString& message)
{
    // Messages are compared by their full text, so the same problem with another number, such as
    // pixel size 0 and then -1, is logged again.
    if (reportedWarnings.contains(message))
        return;
    reportedWarnings.insert(message);
    qWarning().noquote() << message;
}

bool TextRenderer::canRasterise(int pixelSize)
{
    if (!ftFace) {
        warnOnce(QStringLiteral("TextRenderer: no font face open from \"%1\", text is not drawn").arg(fontFile));
        return false;
    }
    if (pixelSize < 1) {
        warnOnce(QStringLiteral("TextRenderer: pixel size %1 is not positive, text is not drawn").arg(pixelSize));
        return false;
    }
    return true;
}

bool TextRenderer::isKnownLevel(int level)
{
    // The cast to size_t comes after the non-negative test, so -1 cannot wrap to a huge index;
    // with the six default sizes, levels 0 to 5 pass.
    if (level >= 0 && size_t(level) < labelSizes.size())
        return true;
    warnOnce(QStringLiteral("TextRenderer: label level %1 is outside the %2 label sizes, label is not drawn")
                 .arg(level)
                 .arg(labelSizes.size()));
    return false;
}

CharacterInfo TextRenderer::fetchCharInfo(quint16 c, int pixelSize)
{
    // The cache is keyed by character and then by pixel size, so an "A" at 30 and at 400 pixels
    // has two entries, each with its own textures.
    const auto cached = glyphCache.constFind(c);
    if (cached != glyphCache.constEnd() && cached->contains(pixelSize))
        return cached->value(pixelSize);

    // The size is set on the shared face only on a miss, and createOutlineTexture relies on the
    // size set here.
    FT_Set_Pixel_Sizes(ftFace, 0, FT_UInt(pixelSize));
    // FT_LOAD_RENDER leaves an 8-bit anti-aliased coverage bitmap in the face's glyph slot.
    if (FT_Load_Char(ftFace, c, FT_LOAD_RENDER) != 0)
        qDebug() << "Can't load Char, WTF";
    const FT_GlyphSlot slot = ftFace->glyph;
    CharacterInfo info;
    info.character = c;
    info.width = int(slot->bitmap.width);
    info.height = int(slot->bitmap.rows);
    // Advances are kept in 26.6 fixed point, 64 units per pixel; callers convert them to whole
    // pixels.
    info.advanceX = int(slot->advance.x);
    info.advanceY = int(slot->advance.y);
    info.bearingX = slot->bitmap_left;
    // bitmap_top is the distance from the baseline up to the bitmap's top row, so a glyph with a
    // descender has bitmap_top smaller than its height.
    info.bearingY = slot->bitmap_top;
    // The coverage must be uploaded before createOutlineTexture runs, because that call loads the
    // character again into the same slot and overwrites slot->bitmap.
    GLName coverage = uploadCoverage(gl43(), slot->bitmap, false);
    GLName outline = createOutlineTexture(c);
    // The ids are read before the textures are moved into glyphTextures, since the cache entries
    // keep only these numbers.
    info.texture = int(coverage.id());
    info.strokeTexture = int(outline.id());
    glyphTextures.push_back(std::move(coverage));
    glyphTextures.push_back(std::move(outline));
    glyphCache[c].insert(pixelSize, info);
    return info;
}

GLName TextRenderer::createOutlineTexture(quint16 c)
{
    // The outline uses the pixel size that fetchCharInfo set just before, so it matches the
    // coverage glyph.
    const FT_Bitmap empty{};
    if (ftStroker)
        FT_Stroker_Set(ftStroker, outlineRadius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    // FT_LOAD_DEFAULT loads the vector outline without rendering it, because the stroker works on
    // outlines and not on bitmaps.
    if (FT_Load_Char(ftFace, c, FT_LOAD_DEFAULT) != 0)
        qDebug() << "Can't load Char, WTF";
    FT_Glyph glyph = nullptr;
    // With destroy set to 1, FT_Glyph_Stroke replaces the glyph with its stroked copy; the ||
    // stops early, so no stroke is tried once FT_Get_Glyph has failed or the stroker is null.
    if (FT_Get_Glyph(ftFace->glyph, &glyph) != 0 || !ftStroker || FT_Glyph_Stroke(&glyph, ftStroker, 1) != 0)
        qDebug() << "Some problem with FT Stroker";
    // FT_Glyph_To_Bitmap with destroy set to 1 replaces the glyph with a bitmap glyph rendered at
    // its own origin.
    if (glyph && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0)
        qDebug() << "fuck";

    // The outline is drawn on the glyph's quad: its own offsets are not kept.
    GLName texture;
    // The format test covers a failed conversion: the glyph then stays an outline, and a 0×0
    // texture is uploaded so every character still gets a stroke texture id.
    if (glyph && glyph->format == FT_GLYPH_FORMAT_BITMAP)
        texture = uploadCoverage(gl43(), reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap, true);
    else
        texture = uploadCoverage(gl43(), empty, true);
    // This frees whichever glyph object the conversions above left behind.
    if (glyph)
        FT_Done_Glyph(glyph);
    return texture;
}

// ---------------------------------------------------------------------------------------------
// Screen-space text, labels and boxes

QOpenGLShaderProgram* TextRenderer::useProgram(const char* name)
{
    // When core->shader gives null, nothing is bound and each caller returns without drawing.
    QOpenGLShaderProgram* program = core->shader(name);
    if (program)
        program->bind();
    return program;
}

void TextRenderer::bindQuad(QOpenGLShaderProgram* program, const char* attribute)
{
    // The buffer must be bound while setAttributeBuffer runs, because OpenGL records the buffer
    // bound at that moment for the attribute; each vertex is (x, y, u, v) at offset 0 with stride
    // 0.
    quadBuffer.bind();
    program->enableAttributeArray(attribute);
    program->setAttributeBuffer(attribute, GL_FLOAT, 0, 4, 0);
}

void TextRenderer::releaseQuad(QOpenGLShaderProgram* program, const char* attribute)
{
    quadBuffer.release();
    program->disableAttributeArray(attribute);
}

void TextRenderer::drawText(QString text, QVector2D position, QVector4D color, int pixelSize, int labelRegionId,
                            bool drawBox)
{
    // Trimming makes the box width, measured below, match the glyphs that are drawn.
    text = text.trimmed();
    if (!canRasterise(pixelSize))
        return;
    // The width is a sum of whole-pixel advances and becomes the box width; the box height is the
    // pixel size.
    const float textWidth = computeLabelWidth(text, pixelSize);
    // The box is a faint white at 10% alpha with 5 pixels of padding, drawn before the glyphs so
    // that they land on top.
    if (drawBox)
        drawLabelBox(position, int(textWidth), pixelSize, QVector2D(5, 5), QVector4D(1, 1, 1, 0.1f), labelRegionId);
    drawGlyphRun(text, position, color, pixelSize, labelRegionId, false, false);
}

void TextRenderer::drawText(QString text, QVector2D position, QVector4D color, bool drawBox)
{
    // This overload uses defaultPixelSize and label region 0.
    drawText(text, position, color, defaultPixelSize, 0, drawBox);
}

void TextRenderer::drawLabel(QString text, QVector2D position, QVector4D textColor, QVector4D boxColor,
                             int labelRegionId, int pixelSize, bool drawStroke)
{
    if (!canRasterise(pixelSize))
        return;
    const float textWidth = computeLabelWidth(text, pixelSize);
    // This centres the label on position: the width is in pixels and position is a fraction of the
    // render width, e.g. a 200-pixel label at x 0.5 on a 1000-pixel target starts at 0.5 -
    // 100/1000 = 0.4.
    const QVector2D start(position.x() - (textWidth / 2.0f) / float(core->internalWidth()), position.y());
    drawLabelBox(start, int(textWidth), pixelSize, QVector2D(5, 5), boxColor, labelRegionId);
    drawGlyphRun(text, start, textColor, pixelSize, labelRegionId, true, drawStroke);
}

void TextRenderer::drawGlyphRun(const QString& text, QVector2D pen, QVector4D textColor, int pixelSize,
                                int labelRegionId, bool stroked, bool drawStroke)
{
    QOpenGLShaderProgram* program = useProgram(textProgram);
    if (!program)
        return;
    bindQuad(program, "positionAndUV");
    // The program is shared with the stroked labels: plain text must not inherit their stroke.
    program->setUniformValue("drawStroke", stroked && drawStroke);
    const float screenWidth = float(core->internalWidth());
    const float screenHeight = float(core->internalHeight());
    for (const QChar character : text) {
        // The glyph is fetched before its texture is bound, because a cache miss uploads through
        // uploadCoverage, which leaves texture 0 bound on the active unit.
        const CharacterInfo info = fetchCharInfo(character.unicode(), pixelSize);
        program->setUniformValue("charPosition", pen);
        program->setUniformValue("charOffset", QVector2D(float(info.bearingX), float(info.bearingY)));
        program->setUniformValue("charWidth", info.width);
        program->setUniformValue("charHeight", info.height);
        program->setUniformValue("screenWidth", core->internalWidth());
        program->setUniformValue("screenHeight", core->internalHeight());
        // Unit 0 holds the coverage; unit 1 holds the outline, which is bound only for stroked
        // labels.
        core->bindTexture(GL_TEXTURE_2D, unsigned(info.texture), 0);
        program->setUniformValue("fontTexture", 0);
        if (stroked) {
            core->bindTexture(GL_TEXTURE_2D, unsigned(info.strokeTexture), 1);
            program->setUniformValue("fontStrokeTexture", 1);
            // The stroke is always opaque black, whatever the text colour.
            program->setUniformValue("strokeColor", QVector4D(0, 0, 0, 1));
        }
        // Screen-space text ignores scene depth.
        program->setUniformValue("depthTest", 0);
        program->setUniformValue("textColor", textColor);
        program->setUniformValue("labelRegionId", labelRegionId);
        // Four vertices as a triangle strip draw the unit quad once per character.
        gl43()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // useProgram binds the wireframe program and renderDebugWireFrame draws with the latest
        // shader and the wireframe buffer, so the text program and its quad attribute are bound
        // again before the next glyph.
        if (drawDebugLabels && useProgram(wireframeProgram)) {
            renderDebugWireFrame(pen, info.width, info.height, true,
                                 QVector2D(float(info.bearingX), float(info.bearingY)));
            program->bind();
            bindQuad(program, "positionAndUV");
        }
        // Integer division drops the sub-pixel part: an advance of 1152 is 18 pixels, which moves
        // the pen 18/1920 of the width on a 1920-pixel target; in FreeType's horizontal layout
        // advance.y is 0, so the pen stays on the baseline.
        pen.setX(pen.x() + float(info.advanceX / 64) / screenWidth);
        pen.setY(pen.y() + float(info.advanceY / 64) / screenHeight);
    }
    releaseQuad(program, "positionAndUV");
    if (stroked)
        core->bindTexture(GL_TEXTURE_2D, 0, 1);
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    // This clears any array buffer still bound, including the one used by the wireframe path.
    gl43()->glBindBuffer(GL_ARRAY_BUFFER, 0);
    program->release();
}

void TextRenderer::drawLabelBox(QVector2D position, int width, int height, QVector2D padding, QVector4D boxColor,
                                int labelRegionId)
{
    QOpenGLShaderProgram* program = useProgram(boxProgram);
    if (!program)
        return;
    bindQuad(program, "positionAndUV");
    // The box program reads the same quad attribute as the text and takes its size in pixels plus
    // the render size, like the text uniforms.
    program->setUniformValue("boxColor", boxColor);
    program->setUniformValue("depthTest", 0);
    program->setUniformValue("labelRegionId", labelRegionId);
    program->setUniformValue("boxPosition", position);
    program->setUniformValue("boxWidth", width);
    program->setUniformValue("boxHeight", height);
    program->setUniformValue("boxPaddingVertical", int(padding.x()));
    program->setUniformValue("boxPaddingHorizontal", int(padding.y()));
    program->setUniformValue("screenWidth", core->internalWidth());
    program->setUniformValue("screenHeight", core->internalHeight());
    gl43()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The debug frame uses the box's own position and pixel size.
    if (drawDebugLabels && useProgram(wireframeProgram))
        renderDebugWireFrame(position, width, height);
    releaseQuad(program, "positionAndUV");
    program->release();
}

// ---------------------------------------------------------------------------------------------
// 3D labels and boxes

void TextRenderer::drawLabel3D(QString text, QVector3D position, int labelRegionId, QVector4D textColor,
                               QVector4D boxColor, int level, QMatrix4x4 modelview, QMatrix4x4 projection,
                               unsigned viewPosTexture, unsigned regionsIdTexture)
{
    // Labels in the scene are upper-cased before they are measured, so the box width fits the
    // capitals that are drawn.
    text = text.toUpper();
    if (!isKnownLevel(level))
        return;
    // The level chooses the glyph size: level 1 rasterises at 200 pixels with the default sizes.
    const int pixelSize = labelSizes[size_t(level)];
    if (!canRasterise(pixelSize))
        return;
    const float width = computeLabelWidth(text, pixelSize);
    const float scale = labelScale;

    // The box alpha is forced to 0.1 whatever the caller passes.
    boxColor.setW(0.1f);
    // The box is drawn before the text; drawLabelBox3D switches blending off while it draws and
    // turns it back on at the end.
    drawLabelBox3D(position, labelRegionId, width, level, scale, boxColor, modelview, projection, viewPosTexture,
                   regionsIdTexture);

    QOpenGLShaderProgram* program = useProgram(text3dProgram);
    if (!program)
        return;
    // The 3D text program's attribute is spelled "positionAndUv", unlike the "positionAndUV" of
    // the 2D programs, and the name must match its shader.
    bindQuad(program, "positionAndUv");
    program->setUniformValue("labelPosition", position);
    program->setUniformValue("modelview", modelview);
    program->setUniformValue("projection", projection);
    program->setUniformValue("labelRegionId", labelRegionId);
    program->setUniformValue("labelRegionLevel", level);
    program->setUniformValue("depthTest", combineWithScene);
    program->setUniformValue("lineThickness", 10.0f);
    // The text program samples the view positions on unit 1 and the region ids on unit 2, leaving
    // unit 0 for the glyphs.
    core->bindTexture(GL_TEXTURE_2D, viewPosTexture, 1);
    program->setUniformValue("viewPosTex", 1);
    core->bindTexture(GL_TEXTURE_2D, regionsIdTexture, 2);
    program->setUniformValue("regionsIdTex", 2);

    // The pen starts at minus half the scaled width, so the label is centred on position; e.g.
    // 1000 pixels at scale 0.0001 start at -0.05 scene units.
    QVector2D pen(-scale * width / 2.0f, 0.0f);
    for (const QChar character : text) {
        const CharacterInfo info = fetchCharInfo(character.unicode(), pixelSize);
        // The quad's bottom lies height minus bearingY below the baseline: a glyph 300 high with
        // bearingY 250 reaches 50 × scale below it.
        program->setUniformValue("charLeftCorner", QVector2D(pen.x() + scale * float(info.bearingX),
                                                             pen.y() - scale * float(info.height - info.bearingY)));
        program->setUniformValue("charWidth", scale * float(info.width));
        program->setUniformValue("charHeight", scale * float(info.height));
        core->bindTexture(GL_TEXTURE_2D, unsigned(info.texture), 0);
        program->setUniformValue("fontTexture", 0);
        program->setUniformValue("textColor", textColor);
        gl43()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // Each glyph is drawn twice: first the fill, then its outline in black with the text's
        // alpha on top of it.
        core->bindTexture(GL_TEXTURE_2D, unsigned(info.strokeTexture), 0);
        program->setUniformValue("textColor", QVector4D(0, 0, 0, textColor.w()));
        gl43()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        pen.setX(pen.x() + scale * float(info.advanceX / 64));
        // The y position is reset for every character, so all glyphs sit on one baseline.
        pen.setY(0.0f);
    }
    releaseQuad(program, "positionAndUv");
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    program->release();
}

void TextRenderer::drawLabelBox3D(QVector3D position, int labelRegionId, float width, int level, float scale,
                                  QVector4D boxColor, QMatrix4x4 modelview, QMatrix4x4 projection,
                                  unsigned viewPosTexture, unsigned regionsIdTexture)
{
    if (!isKnownLevel(level))
        return;
    const float labelSize = float(labelSizes[size_t(level)]);
    const float scaledWidth = scale * width;
    // E.g. 1000 pixels of text at level 0 (300) with scale 0.0001: scaledWidth 0.1, padX 0.005,
    // padY 0.0045, giving a box 0.105 wide and 0.0345 tall.
    const float padX = 0.05f * scaledWidth;
    const float padY = 0.15f * scale * labelSize;
    const float boxWidth = scaledWidth + padX;
    const float boxHeight = scale * labelSize + padY;

    QOpenGLShaderProgram* program = useProgram(box3dProgram);
    if (!program)
        return;
    quadBuffer.bind();
    gl43()->glDisable(GL_BLEND);
    program->enableAttributeArray("position");
    program->setAttributeBuffer("position", GL_FLOAT, 0, 4, 0);
    program->setUniformValue("modelview", modelview);
    program->setUniformValue("projection", projection);
    program->setUniformValue("labelPosition", position);
    program->setUniformValue("labelRegionId", labelRegionId);
    program->setUniformValue("labelRegionLevel", level);
    // The box is centred horizontally on the label position and starts half its vertical padding
    // below the baseline.
    program->setUniformValue("labelLeftCorner", QVector2D(-boxWidth / 2.0f, -padY / 2.0f));
    program->setUniformValue("labelWidth", boxWidth);
    program->setUniformValue("labelHeight", boxHeight);
    // The box program takes the view positions on unit 0 and the region ids on unit 1, one unit
    // lower than the 3D text program.
    core->bindTexture(GL_TEXTURE_2D, viewPosTexture, 0);
    program->setUniformValue("viewPosTex", 0);
    core->bindTexture(GL_TEXTURE_2D, regionsIdTexture, 1);
    program->setUniformValue("regionsIdTex", 1);
    program->setUniformValue("depthTest", combineWithScene);
    program->setUniformValue("boxColor", boxColor);
    gl43()->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    quadBuffer.release();
    program->disableAttributeArray("position");
    program->release();
    core->bindTexture(GL_TEXTURE_2D, 0, 0);
    gl43()->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Blending is switched back on here whatever its state was before the call.
    gl43()->glEnable(GL_BLEND);
}

// ---------------------------------------------------------------------------------------------
// Debug text and wireframes

void TextRenderer::drawDebugText(std::vector<QString> lines, QOpenGLFramebufferObject* target)
{
    if (!target)
        return;
    target->bind();
    // Lines go down from y 0.98 in steps of 0.02, so the third line sits at 0.94; each uses the
    // default size and a box.
    float y = 0.98f;
    for (const QString& line : lines) {
        drawText(line, QVector2D(0.0f, y), QVector4D(1, 1, 1, 1), true);
        y -= 0.02f;
    }
    target->release();
}

void TextRenderer::renderDebugWireFrame(QVector2D position, int width, int height)
{
    // A box frame has no bearing offset and isChar false.
    renderDebugWireFrame(position, width, height, false, QVector2D(0, 0));
}

void TextRenderer::renderDebugWireFrame(QVector2D position, int width, int height, bool isChar, QVector2D offset)
{
    // This draws with whatever core->latestShader returns; both callers bind the wireframe program
    // with useProgram just before calling it.
    QOpenGLShaderProgram* program = core->latestShader();
    if (!program)
        return;
    wireframeBuffer.bind();
    program->enableAttributeArray("positionAndUV");
    program->setAttributeBuffer("positionAndUV", GL_FLOAT, 0, 4, 0);
    program->setUniformValue("boxPosition", position);
    program->setUniformValue("isChar", isChar);
    program->setUniformValue("boxOffset", offset);
    program->setUniformValue("boxWidth", width);
    program->setUniformValue("boxHeight", height);
    program->setUniformValue("screenWidth", core->internalWidth());
    program->setUniformValue("screenHeight", core->internalHeight());
    // Ten vertices make the five line segments, which matches the wireframe buffer's 40 floats at
    // four per vertex.
    gl43()->glDrawArrays(GL_LINES, 0, 10);
    wireframeBuffer.release();
}

// ---------------------------------------------------------------------------------------------
// Measuring and settings

int TextRenderer::getTextWidth(QString text, int pixelSize)
{
    // The float width from computeLabelWidth is truncated to int.
    return int(computeLabelWidth(text, pixelSize));
}

float TextRenderer::computeLabelWidth(QString text, int pixelSize)
{
    if (!canRasterise(pixelSize))
        return 0.0f;
    float width = 0.0f;
    // Each advance is cut to whole pixels, so two advances of 1100 give 17 + 17 = 34 rather than
    // 34.375; any character not yet cached is rasterised and uploaded, so measuring also needs a
    // current context.
    for (const QChar character : text)
        width += float(fetchCharInfo(character.unicode(), pixelSize).advanceX >> 6);
    return width;
}

int TextRenderer::getRowHeight(int pixelSize, QChar c)
{
    if (!canRasterise(pixelSize))
        return 0;
    // This is the height of the given character's bitmap, not the font's line height, so 'x'
    // measures less than 'H'.
    return fetchCharInfo(c.unicode(), pixelSize).height;
}

void TextRenderer::setCombineWithScene(bool value)
{
    // drawLabel3D and drawLabelBox3D pass this as their depthTest uniform.
    combineWithScene = value;
}

void TextRenderer::setDrawDebugLabels(bool value)
{
    drawDebugLabels = value;
}

void TextRenderer::setLabelSizes(std::vector<int> sizes)
{
    // This replaces every level at once; isKnownLevel checks against the new length, so an empty
    // list rejects every level.
    labelSizes = sizes;
}
