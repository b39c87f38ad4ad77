// The GL objects of a renderer belong to the context it was made in. A renderer that goes after
// that context has ended says nothing and touches nothing; one that goes while another context is
// current deletes its objects in its own context and leaves the other one, current, as it was.
#include "core/Tavrin.h"
#include "core/TextRenderer.h"
#include "gui/ImGuiWrapper.h"
#include "plugins/misc/ScreenSpaceEffects.h"
#include "plugins/views/ChromosomeRenderer.h"
#include "plugins/views/FiberRenderer.h"
#include "plugins/views/LipidRenderer.h"
#include "plugins/views/MeshView.h"
#include "plugins/views/MetaballView.h"
#include "plugins/views/MoleculeRenderer.h"
#include "plugins/views/ProteinRenderer.h"
#include "support/GLTestContext.h"
#include "support/MessageCapture.h"
#include "support/SecondGLContext.h"

#include <QOpenGLExtraFunctions>
#include <QVector2D>
#include <QVector4D>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

struct PluginRow
{
    const char* name;
    std::unique_ptr<MPlugin> (*make)(Tavrin*);
};

void PrintTo(const PluginRow& row, std::ostream* out)
{
    *out << row.name;
}

template <typename Plugin>
std::unique_ptr<MPlugin> makePlugin(Tavrin* core)
{
    return std::make_unique<Plugin>(core);
}

// These make their objects on first use, not at construction.
std::unique_ptr<MPlugin> makeUsedTextRenderer(Tavrin* core)
{
    auto renderer = std::make_unique<TextRenderer>(core);
    renderer->drawText("abc", QVector2D(0.1f, 0.5f), QVector4D(1, 1, 1, 1), 20, 0, false);
    return renderer;
}

std::unique_ptr<MPlugin> makeUsedOverlay(Tavrin* core)
{
    auto overlay = std::make_unique<ImGuiWrapper>(core);
    overlay->newFrame();
    overlay->renderImGui();
    return overlay;
}

const PluginRow pluginRows[] = {
    {"ProteinRenderer", &makePlugin<ProteinRenderer>},
    {"LipidRenderer", &makePlugin<LipidRenderer>},
    {"FiberRenderer", &makePlugin<FiberRenderer>},
    {"MoleculeRenderer", &makePlugin<MoleculeRenderer>},
    {"ChromosomeRenderer", &makePlugin<ChromosomeRenderer>},
    {"MetaballView", &makePlugin<MetaballView>},
    {"MeshView", &makePlugin<MeshView>},
    {"ScreenSpaceEffects", &makePlugin<ScreenSpaceEffects>},
    {"TextRenderer", &makeUsedTextRenderer},
    {"ImGuiWrapper", &makeUsedOverlay},
};

// Buffers and textures alive in the current context among the first names.
int liveObjectCount()
{
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    int count = 0;
    for (GLuint name = 1; name <= 1024; ++name)
        count += int(gl->glIsBuffer(name)) + int(gl->glIsTexture(name));
    return count;
}

// More than any plug-in here makes, so that each of its names has a namesake in the other context.
constexpr size_t namesakeCount = 256;

class PluginContextLifetimeGLTest : public ::testing::TestWithParam<PluginRow>
{
protected:
    // A core on a context of its own, so that the objects alive in it are the plug-in's and the core's.
    void SetUp() override
    {
        ASSERT_TRUE(owning.makeCurrent());
        core = std::make_unique<Tavrin>(owning.context());
        core->initializeGL();
        core->setShaderPath(":/shaders");
        plugin = GetParam().make(core.get());
    }

    void TearDown() override
    {
        plugin.reset();
        if (owning.context())
            owning.makeCurrent();
        core.reset();
        GLTestContext::makeCurrent();
    }

    SecondGLContext owning;
    std::unique_ptr<Tavrin> core;
    std::unique_ptr<MPlugin> plugin;
};

TEST_P(PluginContextLifetimeGLTest, DestroyedAfterItsContextEndedSaysNothing)
{
    owning.context()->doneCurrent();
    owning.destroy();
    MessageCapture capture;
    plugin.reset();
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
}

// Deletion in the owning context itself is shown by the owner's own tests; a plug-in's names are
// not all bound yet, and glIs* does not see names that never were.
TEST_P(PluginContextLifetimeGLTest, DestroyedWhileAnotherContextIsCurrentDeletesNothingThere)
{
    SecondGLContext other;
    ASSERT_TRUE(other.makeCurrent());
    QOpenGLExtraFunctions* otherGl = other.context()->extraFunctions();
    std::vector<GLuint> buffers(namesakeCount, 0);
    std::vector<GLuint> textures(namesakeCount, 0);
    otherGl->glGenBuffers(GLsizei(buffers.size()), buffers.data());
    otherGl->glGenTextures(GLsizei(textures.size()), textures.data());
    for (size_t index = 0; index < buffers.size(); ++index) {
        otherGl->glBindBuffer(GL_ARRAY_BUFFER, buffers[index]);
        otherGl->glBindTexture(GL_TEXTURE_2D, textures[index]);
    }
    const int otherBefore = liveObjectCount();
    ASSERT_EQ(int(2 * namesakeCount), otherBefore);

    MessageCapture capture;
    plugin.reset();
    EXPECT_TRUE(capture.texts().isEmpty()) << capture.texts().join('\n').toStdString();
    EXPECT_EQ(other.context(), QOpenGLContext::currentContext());
    EXPECT_EQ(otherBefore, liveObjectCount()) << "nothing of the other context was deleted";
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginContextLifetimeGLTest, ::testing::ValuesIn(pluginRows),
                         [](const ::testing::TestParamInfo<PluginRow>& info) { return std::string(info.param.name); });

} // namespace
