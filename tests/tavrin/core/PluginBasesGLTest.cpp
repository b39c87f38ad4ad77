// The plug-in bases: shader checks of views, loaders' lists, Qt ownership by the core.
#include "core/MData.h"
#include "core/MLoaderPlugin.h"
#include "core/MViewPlugin.h"
#include "core/Tavrin.h"
#include "core/TavrinObject.h"
#include "support/CoreGLTest.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"

#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The smallest concrete view: render draws nothing, and clipping reads the base's zClipping so the
// test can check its starting value.
class RecordingView : public MViewPlugin
{
public:
    using MViewPlugin::MViewPlugin;
    void render() override {}
    float clipping() const { return zClipping; }
};

using PluginBasesGLTest = CoreGLTest;

// A view with no shaders passes quietly. Once "absent" is listed, checking stops there: both
// messages name only "absent", and "third" is never reported.
TEST_F(PluginBasesGLTest, CheckShadersStopsAtTheFirstMissingProgram)
{
    core->addShader("blit", "effects/fullscreenrect.vs", "effects/blit.fs");
    RecordingView view(core.get());
    MessageCapture capture;
    EXPECT_TRUE(view.checkShaders());
    EXPECT_TRUE(capture.texts().isEmpty());

    view.addShader("blit");
    view.addShader("absent");
    view.addShader("third");
    EXPECT_FALSE(view.checkShaders());
    EXPECT_EQ((QStringList{"\"absent\" no such shader", "SHADER ERROR: \"absent\" is not linked."}), capture.texts());
}

// The program is registered under its name but cannot link because its vertex file is missing, so
// only the not-linked message appears and not "no such shader".
TEST_F(PluginBasesGLTest, UnlinkedProgramCountsAsNotLinked)
{
    core->addShader("broken", "effects/missing.vs", "effects/blit.fs");
    RecordingView view(core.get());
    view.addShader("broken");
    MessageCapture capture;
    EXPECT_FALSE(view.checkShaders());
    EXPECT_EQ(QStringList{"SHADER ERROR: \"broken\" is not linked."}, capture.texts());
}

TEST_F(PluginBasesGLTest, ViewStartsUnclippedAndLoaderCopiesAreSnapshots)
{
    RecordingView view(core.get());
    EXPECT_EQ(0.0f, view.clipping());
    // The view is made a Qt child of the core's object.
    EXPECT_EQ(core->getObject(), view.parent());

    // getLoaded hands back a copy: the snapshot keeps one entry after a null entry is added, and
    // that null still counts in the loader's own list.
    MLoaderPlugin loader(core.get());
    MData first;
    loader.addLoaded(&first);
    const QList<MData*> snapshot = loader.getLoaded();
    loader.addLoaded(nullptr);
    EXPECT_EQ(1, snapshot.size());
    EXPECT_EQ(2, loader.getLoaded().size());
}

// Changing the copy's description leaves the original's as it was.
TEST(MDataTest, CopiesAreIndependent)
{
    MData original;
    original.setDescription("volume");
    MData copy = original;
    copy.setDescription("mesh");
    EXPECT_EQ(QString("volume"), original.getDescription());
}

} // namespace
