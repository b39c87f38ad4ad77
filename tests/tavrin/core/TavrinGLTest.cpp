// The core object's registry of named programs, frame buffers, textures and data sets.
#include "core/MData.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/PixelReadback.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_4_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TavrinGLTest : public CoreGLTest
{
protected:

    // Binds the texture on GL_TEXTURE_2D, reads level 0's internal format, then unbinds so that
    // later tests are not affected by the binding.
    GLint textureInternalFormat(GLuint textureId)
    {
        GLint format = 0;
        core->gl43()->glBindTexture(GL_TEXTURE_2D, textureId);
        core->gl43()->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        core->gl43()->glBindTexture(GL_TEXTURE_2D, 0);
        return format;
    }

};

TEST_F(TavrinGLTest, FrameBuffersFollowTheInternalSizeAndAreReplacedOnResize)
{
    // The internal size is 512 x 512 before the first resize.
    EXPECT_EQ(512, core->internalWidth());
    EXPECT_EQ(512, core->internalHeight());
    core->addFbo("scene");
    // An explicit size only holds until the next resize: below, "small" becomes 800 x 600 like the
    // others.
    core->addFbo("small", 256, 256);
    QOpenGLFramebufferObject* before = core->fbo("scene");
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(QSize(512, 512), before->size());
    EXPECT_EQ(QSize(256, 256), core->fbo("small")->size());

    core->resizeGL(800, 600);

    QOpenGLFramebufferObject* after = core->fbo("scene");
    ASSERT_NE(nullptr, after);
    // On resize the frame buffer is replaced by a new object rather than resized in place, so
    // earlier pointers must not be kept.
    EXPECT_NE(before, after);
    EXPECT_EQ(QSize(800, 600), after->size());
    EXPECT_EQ(QSize(800, 600), core->fbo("small")->size());
    EXPECT_EQ(800, core->internalWidth());
    EXPECT_EQ(600, core->internalHeight());
    EXPECT_NO_GL_ERROR("resize");
}

// An 8000 x 8000 window used to re-create every frame buffer at that size (13 GB on the full set)
// before a frame was drawn. The render size keeps the window's shape within both limits.
TEST_F(TavrinGLTest, ResizeBeyondTheLimitsKeepsTheRenderSizeWithinThem)
{
    GLint largestSide = 0;
    // The largest renderbuffer side is the hardware limit that the render size is clamped to.
    core->gl43()->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largestSide);
    ASSERT_GT(largestSide, 0);
    core->addFbo("molecules");
    core->addColorAttachment("molecules", GL_RGBA32F);
    MessageCapture messages;

    // A window 2 x largest wide and 16 high is halved to keep its shape: largest x 8.
    core->resizeGL(2 * largestSide, 16);
    EXPECT_EQ(QSize(largestSide, 8), core->fbo("molecules")->size());
    EXPECT_EQ(largestSide, core->internalWidth());

    // 8 + 16 bytes a pixel, and what the scenes keep beside the registry: one mebipixel, 1024 x
    // 1024 for a square window.
    const qint64 bytesPerPixel = 8 + 16 + RenderCosts::renderSizeStorageBytesPerPixel;
    // A budget of bytesPerPixel x 2^20 covers exactly 1024 x 1024 render pixels, so an 8000 x 8000
    // window renders at 1024 x 1024.
    core->renderCosts().setRenderMemoryBudget(bytesPerPixel << 20);
    core->resizeGL(8000, 8000);
    EXPECT_EQ(QSize(1024, 1024), QSize(core->internalWidth(), core->internalHeight()));
    QOpenGLFramebufferObject* fbo = core->fbo("molecules");
    ASSERT_NE(nullptr, fbo);
    EXPECT_EQ(QSize(1024, 1024), fbo->size());
    EXPECT_TRUE(fbo->isValid());
    // One "is reduced to" message each for the two reduced resizes above.
    EXPECT_EQ(2, messages.texts().filter("is reduced to").size()) << messages.texts().join("|").toStdString();

    // A size within both limits is used as given.
    core->resizeGL(320, 180);
    EXPECT_EQ(QSize(320, 180), core->fbo("molecules")->size());
    EXPECT_NO_GL_ERROR("resize");
}

// The layout and every later frame may apply one size again; the reduction is logged once for
// each size the window takes, and again once the window has been within the budget.
TEST_F(TavrinGLTest, ReducedRenderSizeIsLoggedOncePerSize)
{
    core->addFbo("molecules");
    const qint64 bytesPerPixel = 8 + RenderCosts::renderSizeStorageBytesPerPixel;
    // The budget allows 512 x 512 render pixels.
    core->renderCosts().setRenderMemoryBudget(bytesPerPixel * 512 * 512);
    MessageCapture messages;
    const QList<QSize> sizes{{1024, 1024}, {1024, 1024}, {1024, 1024}, {1000, 1024}, {1000, 1024}, {320, 180},
                             {1000, 1024}};
    for (const QSize& size : sizes)
        core->resizeGL(size.width(), size.height());
    // Logged for the first 1024 x 1024 and the first 1000 x 1024; the repeats are silent; 320 x
    // 180 fits; 1000 x 1024 after it is logged again, which makes three.
    EXPECT_EQ(3, messages.countContaining(QtWarningMsg, "is reduced to")) << messages.texts().join("|").toStdString();
    const QSize renderSize = core->fbo("molecules")->size();
    // The last window, 1000 x 1024, is reduced to between 500² and 512² pixels, so the reduction
    // keeps close to the budget instead of falling far below it.
    EXPECT_LE(renderSize.width() * renderSize.height(), 512 * 512);
    EXPECT_GT(renderSize.width() * renderSize.height(), 500 * 500);
}

// The window's own buffers come out of the same budget: a window whose buffers take most of it
// renders smaller, and one whose buffers take all of it still renders at the smallest size.
TEST_F(TavrinGLTest, WindowBuffersLeaveTheRestOfTheBudgetToTheRenderSize)
{
    core->addFbo("molecules");
    core->addColorAttachment("molecules", GL_RGBA32F);
    const qint64 bytesPerPixel = 8 + 16 + RenderCosts::renderSizeStorageBytesPerPixel;
    core->renderCosts().setRenderMemoryBudget(bytesPerPixel << 20);
    core->resizeGL(1024, 1024);
    EXPECT_EQ(QSize(1024, 1024), QSize(core->internalWidth(), core->internalHeight()));

    // Four window samples make the window's own buffers cost memory, which is taken out of the
    // budget before the render size is chosen.
    core->renderCosts().setWindowSamples(4);
    core->resizeGL(1024, 1024);
    const qint64 windowPixels = 1024 * 1024;
    const qint64 renderPixels = qint64(core->internalWidth()) * core->internalHeight();
    EXPECT_LT(core->internalWidth(), 1024);
    // The render size stays square like the window, and render pixels times bytes per pixel plus
    // the window's bytes stay within the budget.
    EXPECT_EQ(core->internalWidth(), core->internalHeight());
    EXPECT_LE(renderPixels * bytesPerPixel + core->renderCosts().windowBytes(windowPixels),
              core->renderCosts().renderMemoryBudget());

    core->resizeGL(8000, 8000);
    // When the window's buffers use up the budget, the render size falls to its floor: 256 x 256,
    // which equals RenderCosts::minimumRenderPixels.
    EXPECT_EQ(QSize(256, 256), core->fbo("molecules")->size());
    EXPECT_EQ(RenderCosts::minimumRenderPixels, qint64(core->internalWidth()) * core->internalHeight());
    EXPECT_NO_GL_ERROR("window buffers");
}

TEST_F(TavrinGLTest, ResizeRecreatesEveryRecordedAttachmentInItsFormat)
{
    core->addFbo("molecules");
    core->addColorAttachment("molecules", GL_RGBA32F);
    core->addColorAttachment("molecules", GL_RGBA32F);
    // Adding an attachment to an unknown name creates no frame buffer.
    core->addColorAttachment("unknown", GL_RGBA32F);
    core->resizeGL(320, 180);

    QOpenGLFramebufferObject* fbo = core->fbo("molecules");
    ASSERT_NE(nullptr, fbo);
    const QVector<GLuint> textures = fbo->textures();
    // Attachment 0 is always present, so two added formats give three textures; only the added
    // ones are checked for GL_RGBA32F.
    ASSERT_EQ(3, textures.size());
    EXPECT_EQ(GL_RGBA32F, textureInternalFormat(textures[1]));
    EXPECT_EQ(GL_RGBA32F, textureInternalFormat(textures[2]));
    EXPECT_EQ(QSize(320, 180), fbo->size());
    EXPECT_EQ(nullptr, core->fbo("unknown"));
    EXPECT_NO_GL_ERROR("attachments");
}

TEST_F(TavrinGLTest, LatestFrameBufferFollowsItsReplacementOnResize)
{
    core->addFbo("a");
    // The lookup makes "a" the latest frame buffer, which must then point to the replacement after
    // the resize.
    core->fbo("a");
    core->resizeGL(320, 180);
    ASSERT_NE(nullptr, core->latestFbo());
    EXPECT_EQ(core->fbo("a"), core->latestFbo());
    EXPECT_EQ(QSize(320, 180), core->latestFbo()->size());
}

// A removed name forgets its frame buffer and recorded formats: added again, it starts afresh and a
// resize does not bring the old attachments back.
TEST_F(TavrinGLTest, RemovedFrameBufferIsForgottenWithItsAttachments)
{
    core->addFbo("molecules");
    core->addColorAttachment("molecules", GL_RGBA32F);
    core->fbo("molecules");
    // Removing a name also drops the latest pointer, and removing a name that was never added must
    // pass without error.
    core->removeFbo("molecules");
    EXPECT_EQ(nullptr, core->latestFbo());
    EXPECT_FALSE(core->getFBOsList().contains("molecules"));
    core->removeFbo("never-added");

    core->addFbo("molecules");
    core->addColorAttachment("molecules", GL_RGBA32F);
    core->resizeGL(320, 180);
    QOpenGLFramebufferObject* fbo = core->fbo("molecules");
    ASSERT_NE(nullptr, fbo);
    // After the name is added again, only the one new attachment plus attachment 0 are re-created,
    // not the attachment from before the removal.
    EXPECT_EQ(2, fbo->textures().size());
    EXPECT_TRUE(fbo->isValid());
    EXPECT_NO_GL_ERROR("remove and add again");
}

TEST_F(TavrinGLTest, MissesAreLoggedWithTheNameAndYieldNull)
{
    MessageCapture capture;
    core->addFbo("present");
    core->fbo("present");
    EXPECT_EQ(nullptr, core->shader("ssao"));
    // A failed lookup also resets the matching latest pointer to null.
    EXPECT_EQ(nullptr, core->latestShader());
    EXPECT_EQ(nullptr, core->fbo("nope"));
    EXPECT_EQ(nullptr, core->latestFbo());
    EXPECT_EQ(nullptr, core->texture("tex"));
    EXPECT_EQ(nullptr, core->latestTexture());
    EXPECT_EQ(nullptr, core->library("lib"));
    // Library misses are not logged; each other miss logs the quoted name and its kind.
    EXPECT_EQ((QStringList{"\"ssao\" no such shader", "\"nope\" no such fbo", "\"tex\" no such texture"}),
              capture.texts());
    // Releasing with no program bound leaves program 0 current.
    core->releaseShader();
    GLint program = -1;
    core->gl43()->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(0, program);
}

TEST_F(TavrinGLTest, ShaderPathGetsOneTrailingSlash)
{
    const struct
    {
        QString given;
        QString stored;
    } cases[] = {{":/shaders", ":/shaders/"}, {"", ""}, {"/tmp/x/", "/tmp/x/"}, {"a\\", "a\\/"}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.given.toStdString());
        core->setShaderPath(row.given);
        EXPECT_EQ(row.stored, core->getShaderPath());
    }
}

TEST_F(TavrinGLTest, SecondRegistrationOfAProgramNameIsIgnored)
{
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    QOpenGLShaderProgram* first = core->shader("blit");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->isLinked());
    // The second registration under the same name neither replaces nor relinks the program: the
    // same pointer comes back.
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/texture-debug.fs");
    EXPECT_EQ(first, core->shader("blit"));
}

TEST_F(TavrinGLTest, TexturesAndLibrariesAreReplacedNotDeleted)
{
    QOpenGLTexture first(QOpenGLTexture::Target2D);
    QOpenGLTexture second(QOpenGLTexture::Target2D);
    // Both textures live on this stack and are destroyed at scope end, so the core must neither
    // delete the replaced one nor the current one.
    core->addTexture("t", &first);
    core->addTexture("t", &second);
    EXPECT_EQ(&second, core->texture("t"));
    EXPECT_EQ(&second, core->latestTexture());
}

// Counts destructor calls through a shared int, which shows how many deletes run and that they go
// through the virtual destructor.
struct CountedData : MData
{
    explicit CountedData(int* destroyed)
        : destroyed(destroyed)
    {
    }
    ~CountedData() override { ++*destroyed; }
    int* destroyed;
};

TEST_F(TavrinGLTest, DataSetListBoundsReplaceClearAndDestroy)
{
    int destroyed = 0;
    auto* a = new CountedData(&destroyed);
    auto* b = new CountedData(&destroyed);
    core->addDataset(a);
    core->addDataset(b);
    // Whatever the core does with a duplicate entry, getDataset gives a at index 0 and null for
    // index 3 and for negative indices.
    core->addDataset(a);
    EXPECT_EQ(a, core->getDataset(0));
    EXPECT_EQ(nullptr, core->getDataset(3));
    EXPECT_EQ(nullptr, core->getDataset(-1));

    const QList<MData*> saved = core->getDatasets();
    // This overload replaces the list; clearDatasets below empties it without deleting anything.
    core->getDatasets(QList<MData*>{b});
    EXPECT_EQ(1, core->getDatasets().size());
    core->clearDatasets();
    EXPECT_TRUE(core->getDatasets().isEmpty());
    EXPECT_EQ(0, destroyed);

    core->getDatasets(saved);
    // destroyDatasets deletes each distinct data set once, two in all, even though a was added
    // twice, then empties the list.
    core->destroyDatasets();
    EXPECT_EQ(2, destroyed) << "each data set is destroyed once, through its own type";
    EXPECT_TRUE(core->getDatasets().isEmpty());
}

TEST_F(TavrinGLTest, LoadTextureMirrorsRowsAndRefusesUnreadableFiles)
{
    QTemporaryDir dir;
    QImage image(4, 2, QImage::Format_RGBA8888);
    image.fill(Qt::blue);
    // In QImage row 0 is the top row, so the top row is red and the bottom row blue.
    for (int x = 0; x < 4; ++x)
        image.setPixelColor(x, 0, Qt::red);
    const QString path = dir.filePath("top-red.png");
    ASSERT_TRUE(image.save(path));

    std::unique_ptr<QOpenGLTexture> texture(core->loadTexture(path));
    ASSERT_NE(nullptr, texture);
    std::vector<unsigned char> rows(4 * 2 * 4);
    texture->bind();
    core->gl43()->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    texture->release();
    // The texture stores the image upside down: texture row 0 is the blue bottom row (R = 0, B =
    // 255), and byte 16, the first pixel of row 1, is the red top row's R.
    EXPECT_EQ(0, rows[0]) << "row 0 is the image's bottom row, which is blue";
    EXPECT_EQ(255, rows[2]);
    EXPECT_EQ(255, rows[4 * 4]) << "row 1 is the image's top row, which is red";

    MessageCapture capture;
    EXPECT_EQ(nullptr, core->loadTexture(dir.filePath("missing.png")));
    ASSERT_TRUE(TestFiles::write(dir.filePath("broken.png"), "\x89PNG not really"));
    EXPECT_EQ(nullptr, core->loadTexture(dir.filePath("broken.png")));
    // A missing file and a file that only starts like a PNG both give null and one "cannot read
    // image" message each.
    EXPECT_EQ(2, capture.texts().filter("cannot read image").size());
}

TEST_F(TavrinGLTest, DestroyingTheCoreDeletesItsPluginChildren)
{
    // Parented to the core's object, the QObject is deleted along with the core, and QPointer then
    // reads null.
    QPointer<QObject> child = new QObject(core->getObject());
    core.reset();
    EXPECT_TRUE(child.isNull());
}

} // namespace

// A plug-in names its frame buffers with literals that live in the plug-in's constant data; the
// names the core keeps must not point there, or they turn invalid when the plug-in is unloaded.
TEST_F(TavrinGLTest, KeptFrameBufferNamesDoNotShareTheCallersLiteral)
{
    // QStringLiteral keeps its characters in static data, as a plug-in's literal would; addFbo
    // must keep a copy, so the stored name's data address differs.
    const QString literal = QStringLiteral("from-plug-in");
    core->addFbo(literal);
    const QStringList names = core->getFBOsList();
    const int index = names.indexOf(literal);
    ASSERT_GE(index, 0);
    EXPECT_NE(literal.constData(), names.at(index).constData());
}
