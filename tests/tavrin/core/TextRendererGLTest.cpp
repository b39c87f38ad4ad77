// TextRenderer on a real context: text drawn into a 320x180 frame buffer and read back.
//   - measuring against FreeType's own advances
//   - glyph cache: textures created once per character and size
//   - placement of drawn pixels, trimming rules, the box of an empty text
//   - 3D labels, debug wireframes and debug text
//   - a missing font and bad label levels
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"

#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

const int frameWidth = 320;
const int frameHeight = 180;

// Pixel box with origin at the bottom left, as in glReadPixels; right and top are exclusive, so a
// box with right <= left or top <= bottom is empty.
struct Box
{
    int left = 0;
    int bottom = 0;
    int right = -1; // exclusive
    int top = -1;   // exclusive
    bool empty() const { return right <= left || top <= bottom; }
};

struct Image
{
    std::vector<unsigned char> rgba;
    // Rows come in glReadPixels order, bottom first, at four bytes a pixel.
    unsigned char at(int x, int y, int channel) const { return rgba[size_t((y * frameWidth + x) * 4 + channel)]; }
    int count(const std::function<bool(int, int)>& hit) const
    {
        int total = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < frameWidth; ++x)
                total += hit(x, y) ? 1 : 0;
        return total;
    }
    Box bounds(const std::function<bool(int, int)>& hit) const
    {
        // Starts inverted, so a predicate that hits nothing leaves an empty box.
        Box box{frameWidth, frameHeight, -1, -1};
        for (int y = 0; y < frameHeight; ++y) {
            for (int x = 0; x < frameWidth; ++x) {
                if (!hit(x, y))
                    continue;
                box.left = std::min(box.left, x);
                box.bottom = std::min(box.bottom, y);
                box.right = std::max(box.right, x + 1);
                box.top = std::max(box.top, y + 1);
            }
        }
        return box;
    }
    Box nonBlack() const
    {
        // Any non-zero colour channel counts as ink; alpha is ignored.
        return bounds([this](int x, int y) { return at(x, y, 0) + at(x, y, 1) + at(x, y, 2) > 0; });
    }
};

// Glyph metrics straight from FreeType, the reference the renderer's layout is checked against.
class FontReference
{
public:
    FontReference()
    {
        FT_Init_FreeType(&library);
        // A failed load leaves face null, which valid() reports and SetUp asserts against.
        FT_New_Face(library, TextRenderer::defaultFontFile().toUtf8().constData(), 0, &face);
    }
    ~FontReference()
    {
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool valid() const { return face != nullptr; }
    // Sets the size on every call and returns the face's single glyph slot, so each call
    // overwrites the slot returned by the one before.
    FT_GlyphSlot glyph(QChar c, int pixelSize)
    {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));
        FT_Load_Char(face, c.unicode(), FT_LOAD_RENDER);
        return face->glyph;
    }
    // Advances are 26.6 fixed point; the shift drops the fraction, e.g. 1100 becomes 17 pixels,
    // whole-pixel advances that the renderer's widths must match.
    int advance(QChar c, int pixelSize) { return int(glyph(c, pixelSize)->advance.x >> 6); }
    int width(const QString& text, int pixelSize)
    {
        int total = 0;
        for (QChar c : text)
            total += advance(c, pixelSize);
        return total;
    }
    // Union of the glyph bitmaps of a run whose pen starts at (penX, baseline) in pixels.
    Box inkBox(const QString& text, int pixelSize, int penX, int baseline)
    {
        Box box{frameWidth, frameHeight, -1, -1};
        for (QChar c : text) {
            const FT_GlyphSlot slot = glyph(c, pixelSize);
            // Blank glyphs such as a space have no bitmap and add no ink, but still move the pen.
            if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                box.left = std::min(box.left, penX + slot->bitmap_left);
                box.right = std::max(box.right, penX + slot->bitmap_left + int(slot->bitmap.width));
                box.top = std::max(box.top, baseline + slot->bitmap_top);
                // bitmap_top is the glyph's top above the baseline, so its bottom lies rows pixels
                // lower.
                box.bottom = std::min(box.bottom, baseline + slot->bitmap_top - int(slot->bitmap.rows));
            }
            penX += int(slot->advance.x >> 6);
        }
        return box;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Texture names that exist in the context; a new glyph adds two (coverage and outline).
int countLiveTextures()
{
    auto* gl = GLTestContext::context()->functions();
    int live = 0;
    // Probes texture names 1 to 19999 one by one; callers only compare counts taken before and
    // after a draw.
    for (GLuint name = 1; name < 20000; ++name)
        live += gl->glIsTexture(name) ? 1 : 0;
    return live;
}

void expectBoxNear(const Box& expected, const Box& actual, int tolerance)
{
    EXPECT_NEAR(expected.left, actual.left, tolerance);
    EXPECT_NEAR(expected.right, actual.right, tolerance);
    EXPECT_NEAR(expected.bottom, actual.bottom, tolerance);
    EXPECT_NEAR(expected.top, actual.top, tolerance);
}

} // namespace

class TextRendererGLTest : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        core->resizeGL(frameWidth, frameHeight);
        core->addFbo("text");
        ASSERT_TRUE(reference.valid());
        // The renderer is owned by the core's object and is deleted with it, so the fixture never
        // deletes it itself.
        renderer = new TextRenderer(core.get());
        EXPECT_NO_GL_ERROR("construction");
    }

    void TearDown() override
    {
        // Destroying the core here also destroys the renderer and its glyph textures while the
        // context is current, and the error check covers that cleanup.
        core.reset();
        EXPECT_NO_GL_ERROR("teardown");
    }

    // Clears the frame buffer, runs the drawing with alpha blending on (or off), reads the pixels back.
    Image render(const std::function<void()>& draw, bool blend = true)
    {
        QOpenGLFramebufferObject* target = core->fbo("text");
        auto* gl = core->gl43();
        target->bind();
        gl->glViewport(0, 0, frameWidth, frameHeight);
        gl->glClearColor(0, 0, 0, 0);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // With blending off, drawn pixels replace the clear colour, which the exact colour checks
        // of the box tests need.
        if (blend) {
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl->glDisable(GL_BLEND);
        }
        draw();
        EXPECT_NO_GL_ERROR("draw");
        return readBack();
    }

    Image readBack()
    {
        Image image;
        image.rgba.resize(size_t(frameWidth * frameHeight * 4));
        core->fbo("text")->bind();
        core->gl43()->glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
        // Read-back also turns blending off and rebinds the default frame buffer, so no state
        // carries over from one render to the next.
        core->gl43()->glDisable(GL_BLEND);
        QOpenGLFramebufferObject::bindDefault();
        return image;
    }

    FontReference reference;
    TextRenderer* renderer = nullptr; // a child of the core's object
};

// ---------------------------------------------------------------------------------------------
// Measuring

TEST_F(TextRendererGLTest, WidthIsTheSumOfWholePixelAdvances)
{
    struct Case
    {
        QString text;
        int pixelSize;
    };
    // An empty text measures 0, and repeated spaces each add their own advance; the float label
    // width equals the integer width.
    for (const Case& c : {Case{"Hello", 30}, Case{"Wij fly", 20}, Case{"", 30}, Case{"A  B", 45}, Case{"1.5 nm", 11}}) {
        SCOPED_TRACE(c.text.toStdString() + " at " + std::to_string(c.pixelSize));
        const int expected = reference.width(c.text, c.pixelSize);
        EXPECT_EQ(expected, renderer->getTextWidth(c.text, c.pixelSize));
        EXPECT_EQ(float(expected), renderer->computeLabelWidth(c.text, c.pixelSize));
    }
    // Row height for a character is the rows of its rendered bitmap at that size.
    EXPECT_EQ(int(reference.glyph('g', 40)->bitmap.rows), renderer->getRowHeight(40, 'g'));
    EXPECT_NO_GL_ERROR("measuring");
}

// ---------------------------------------------------------------------------------------------
// Glyph cache

TEST_F(TextRendererGLTest, EachCharacterAndSizeIsRasterisedOnce)
{
    const int before = countLiveTextures();
    render([&] { renderer->drawText("abc", QVector2D(0.1f, 0.5f), QVector4D(1, 1, 1, 1), 20, 0, false); });
    // Each new glyph adds two textures, so "abc" at 20 adds 6 and a repeat adds none.
    EXPECT_EQ(before + 6, countLiveTextures());
    render([&] { renderer->drawText("abc", QVector2D(0.1f, 0.5f), QVector4D(1, 1, 1, 1), 20, 0, false); });
    EXPECT_EQ(before + 6, countLiveTextures());
    render([&] { renderer->drawText("cab", QVector2D(0.1f, 0.5f), QVector4D(1, 1, 1, 1), 30, 0, false); });
    // The same characters at a new size count as new glyphs: 6 more.
    EXPECT_EQ(before + 12, countLiveTextures());
    // Measuring reads the same cache.
    EXPECT_GT(renderer->getTextWidth("abc", 20), 0);
    EXPECT_EQ(before + 12, countLiveTextures());
    render([&] { renderer->drawText("abd", QVector2D(0.1f, 0.5f), QVector4D(1, 1, 1, 1), 20, 0, false); });
    // Only 'd' is new at size 20, so 2 more.
    EXPECT_EQ(before + 14, countLiveTextures());
}

// ---------------------------------------------------------------------------------------------
// Placement and trimming

TEST_F(TextRendererGLTest, DrawnPixelsLieInsideTheGlyphBitmaps)
{
    struct Case
    {
        QString text;
        QVector2D position;
        int pixelSize;
    };
    for (const Case& c : {Case{"Hg", QVector2D(0.25f, 0.5f), 30}, Case{"Tavrin", QVector2D(0.1f, 0.2f), 24},
                          Case{"y=x", QVector2D(0.5f, 0.75f), 40}}) {
        SCOPED_TRACE(c.text.toStdString());
        const Image image =
            render([&] { renderer->drawText(c.text, c.position, QVector4D(0, 1, 0, 1), c.pixelSize, 0, false); });
        // The pen starts at the position scaled to the frame, e.g. (0.25, 0.5) gives x = 80 and
        // baseline y = 90.
        const Box expected = reference.inkBox(c.text, c.pixelSize, int(c.position.x() * frameWidth),
                                              int(c.position.y() * frameHeight));
        const Box drawn = image.nonBlack();
        ASSERT_FALSE(drawn.empty());
        expectBoxNear(expected, drawn, 1);
        // Green text must leave red and blue at zero everywhere, so no box or second colour is
        // drawn when the box flag is off.
        EXPECT_EQ(0, image.count([&](int x, int y) { return image.at(x, y, 0) + image.at(x, y, 2) > 0; }));
    }
}

TEST_F(TextRendererGLTest, DrawTextTrimsBlanks)
{
    const auto draw = [&](const QString& text) {
        return render([&] { renderer->drawText(text, QVector2D(0.3f, 0.4f), QVector4D(1, 1, 1, 1), 30, 0, true); });
    };
    const Image trimmed = draw("Hg");
    EXPECT_FALSE(trimmed.nonBlack().empty());
    // Leading and trailing blanks, tabs included, are trimmed before drawing, so the bytes match
    // exactly.
    EXPECT_EQ(trimmed.rgba, draw("  Hg \t ").rgba);
}

TEST_F(TextRendererGLTest, DrawLabelKeepsBlanksInItsBox)
{
    // The box is opaque blue; the centred text is drawn over it in red.
    const auto boxOf = [&](const QString& text) {
        const Image image = render(
            [&] {
                // The box flag draws a blue rectangle of 3 px padding? No: the rectangle widths
                // below show 5 pixels on each side regardless of this argument.
                renderer->drawLabel(text, QVector2D(0.5f, 0.5f), QVector4D(1, 0, 0, 1), QVector4D(0, 0, 1, 1), 3, 30,
                                    true);
            },
            false);
        // Blue marks the box; the red text has no blue, but the box's outer edges still set the
        // bounds.
        return image.bounds([&](int x, int y) { return image.at(x, y, 2) > 0; });
    };
    const Box plain = boxOf("Hg");
    const Box padded = boxOf("  Hg  ");
    // Padded "  Hg  " keeps all four spaces inside the box.
    const int spaces = 4 * reference.advance(' ', 30);
    EXPECT_EQ(reference.width("Hg", 30) + 10, plain.right - plain.left);
    EXPECT_EQ(reference.width("Hg", 30) + spaces + 10, padded.right - padded.left);
    // The box spans from 5 pixels below the baseline to 5 pixels above the pixel size.
    EXPECT_EQ(90 - 5, plain.bottom);
    EXPECT_EQ(90 + 30 + 5, plain.top);
    // Centred on the position.
    EXPECT_NEAR(160, (padded.left + padded.right) / 2.0, 1.0);
}

TEST_F(TextRendererGLTest, EmptyTextWithBoxDrawsOnlyThePadding)
{
    for (const QString& text : {QString(), QString("   ")}) {
        SCOPED_TRACE("text \"" + text.toStdString() + "\"");
        const Image image =
            render([&] { renderer->drawText(text, QVector2D(0.5f, 0.5f), QVector4D(1, 1, 1, 1), 30, 0, true); }, false);
        const auto isBox = [&](int x, int y) { return image.at(x, y, 0) == 255; };
        const Box box = image.bounds(isBox);
        // An empty or all-blank text at (160, 90) gives only the padding: 10 pixels wide from 155
        // to 165 and 40 high from 85 to 125, 400 pixels in all.
        EXPECT_EQ(155, box.left);
        EXPECT_EQ(165, box.right);
        EXPECT_EQ(85, box.bottom);
        EXPECT_EQ(125, box.top);
        EXPECT_EQ(10 * 40, image.count(isBox));
        // The box colour is white at a tenth of full opacity.
        EXPECT_NEAR(26, image.at(160, 100, 3), 1);
    }
}

TEST_F(TextRendererGLTest, PlainTextAfterAStrokedLabelHasNoStroke)
{
    const auto drawPlain = [&] { renderer->drawText("Hg", QVector2D(0.3f, 0.4f), QVector4D(1, 1, 1, 1), 30, 0, false); };
    const Image before = render(drawPlain);
    render([&] {
        renderer->drawLabel("Hg", QVector2D(0.5f, 0.5f), QVector4D(1, 0, 0, 1), QVector4D(0, 0, 1, 1), 0, 30, true);
    });
    // Bytes equal to those from before the stroked label mean the stroke setting does not carry
    // over into later plain draws.
    EXPECT_EQ(before.rgba, render(drawPlain).rgba);
}

// ---------------------------------------------------------------------------------------------
// 3D labels, debug wireframes, debug text

class TextRenderer3DGLTest : public TextRendererGLTest
{
protected:
    Image drawLabel(const QString& text, int level)
    {
        QMatrix4x4 modelview;
        // Camera at z = 0.1 looking at the origin, so a label at the origin projects to the frame
        // centre (160, 90).
        modelview.lookAt(QVector3D(0, 0, 0.1f), QVector3D(0, 0, 0), QVector3D(0, 1, 0));
        QMatrix4x4 projection;
        projection.perspective(45.0f, float(frameWidth) / frameHeight, 0.01f, 10.0f);
        return render([&] {
            // Text colour is green and box colour red, so red marks the box and green the glyphs.
            renderer->drawLabel3D(text, QVector3D(0, 0, 0), 1, QVector4D(0, 1, 0, 1), QVector4D(1, 0, 0, 1), level,
                                  modelview, projection, 0, 0);
        });
    }
};

TEST_F(TextRenderer3DGLTest, LabelIsCentredOnItsPositionInCapitals)
{
    const Image capitals = drawLabel("ABC", 1);
    const Box box = capitals.bounds([&](int x, int y) { return capitals.at(x, y, 0) > 0; });
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(160, (box.left + box.right) / 2.0, 1.5);
    EXPECT_LE(box.bottom, 90);
    EXPECT_GT(box.top, 90);
    EXPECT_GT(capitals.count([&](int x, int y) { return capitals.at(x, y, 1) > 128; }), 50);
    // Lower-case text gives the same bytes, so labels are drawn in capitals.
    EXPECT_EQ(capitals.rgba, drawLabel("abc", 1).rgba);
}

TEST_F(TextRenderer3DGLTest, LevelOutsideTheSizeTableDrawsNothingAndIsLoggedOnce)
{
    MessageCapture capture;
    // Level 6 appears twice, but only three messages are expected for the four draws, so a
    // repeated bad level is logged once.
    for (int level : {6, -1, 6, 100}) {
        SCOPED_TRACE(level);
        const Image image = drawLabel("ABC", level);
        EXPECT_TRUE(image.nonBlack().empty());
    }
    EXPECT_EQ(3, capture.messages().size());
    // An empty size table makes even level 0 invalid; one size makes it valid again.
    renderer->setLabelSizes({});
    EXPECT_TRUE(drawLabel("ABC", 0).nonBlack().empty());
    renderer->setLabelSizes({150});
    EXPECT_FALSE(drawLabel("ABC", 0).nonBlack().empty());
}

TEST_F(TextRendererGLTest, DebugLabelsOutlineGlyphsInRed)
{
    const auto draw = [&] { renderer->drawText("Hg", QVector2D(0.3f, 0.4f), QVector4D(0, 1, 0, 1), 30, 0, true); };
    const auto pureRed = [](const Image& image) {
        return image.count([&](int x, int y) {
            return image.at(x, y, 0) == 255 && image.at(x, y, 1) == 0 && image.at(x, y, 2) == 0;
        });
    };
    EXPECT_EQ(0, pureRed(render(draw)));
    renderer->setDrawDebugLabels(true);
    const Image debug = render(draw);
    EXPECT_GT(pureRed(debug), 60);
    // The pen is at 0.3 x 320 = 96 and the baseline at 0.4 x 180 = 72.
    const Box ink = reference.inkBox("Hg", 30, 96, 72);
    const Box red = debug.bounds([&](int x, int y) { return debug.at(x, y, 1) == 0 && debug.at(x, y, 0) == 255; });
    // The box wireframe is the unpadded rectangle from the pen at the baseline.
    EXPECT_NEAR(96, red.left, 1);
    EXPECT_NEAR(72 + 30, red.top, 1);
    // The wireframe reaches at least as low as the glyph ink, which descends below the baseline
    // for 'g'.
    EXPECT_LE(red.bottom, ink.bottom + 1);
}

TEST_F(TextRendererGLTest, DebugTextGoesIntoItsTargetFromTheTop)
{
    core->addFbo("other");
    const Image image = render([&] {
        // Another frame buffer is bound on purpose: drawDebugText must bind its own target, the
        // one render reads back.
        core->fbo("other")->bind();
        renderer->drawDebugText({"first line", "second line"}, core->fbo("text"));
    });
    const Box drawn = image.nonBlack();
    ASSERT_FALSE(drawn.empty());
    // The first line starts at the frame's top edge and its left edge, 180 and 0.
    EXPECT_EQ(frameHeight, drawn.top);
    EXPECT_EQ(0, drawn.left);
}

// ---------------------------------------------------------------------------------------------
// Missing font

TEST(TextRendererMissingFontGLTest, IsLoggedAndDrawsNothing)
{
    GLTestContext::makeCurrent();
    Tavrin core(GLTestContext::context());
    core.initializeGL();
    core.setShaderPath(":/shaders");
    core.resizeGL(frameWidth, frameHeight);
    core.addFbo("text");
    MessageCapture capture;
    // No fixture here, since the fixture asserts that the default font loads; this renderer is
    // given a path that does not exist.
    auto* renderer = new TextRenderer(&core, "/nonexistent/font.ttf");
    EXPECT_TRUE(capture.contains("font file probably couldn't be loaded"));
    capture.clear();

    auto* gl = core.gl43();
    core.fbo("text")->bind();
    gl->glViewport(0, 0, frameWidth, frameHeight);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    QMatrix4x4 identity;
    for (int frame = 0; frame < 3; ++frame) {
        renderer->drawText("Hg", QVector2D(0.5f, 0.5f), QVector4D(1, 1, 1, 1), true);
        renderer->drawLabel("Hg", QVector2D(0.5f, 0.5f), QVector4D(1, 1, 1, 1), QVector4D(1, 1, 1, 1), 0, 30, true);
        renderer->drawLabel3D("Hg", QVector3D(), 0, QVector4D(1, 1, 1, 1), QVector4D(1, 1, 1, 1), 0, identity,
                              identity, 0, 0);
    }
    EXPECT_EQ(0, renderer->getTextWidth("Hg", 30));
    EXPECT_EQ(0, renderer->getRowHeight(30, 'H'));
    EXPECT_NO_GL_ERROR("drawing without a font");
    // After the clear, the nine draws and two measurements over three frames log only one message.
    EXPECT_EQ(1, capture.messages().size());

    // The buffer is pre-filled with 1, so all zeros proves the read-back wrote each byte and that
    // nothing was drawn over the clear.
    std::vector<unsigned char> pixels(size_t(frameWidth * frameHeight * 4), 1);
    gl->glReadPixels(0, 0, frameWidth, frameHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    QOpenGLFramebufferObject::bindDefault();
    EXPECT_EQ(std::vector<unsigned char>(pixels.size(), 0), pixels);
}
