// The real modeling plug-in file, loaded with the library loader as the host does.

#include "commands/ICommand.h"
#include "core/SceneInterface.h"

#include <QLibrary>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(KestrowPluginTest, ExportsCreateSceneWhoseSceneAnswersBeforeInit)
{
    QLibrary library(KESTROW_PLUGIN_FILE);
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    // resolve gives null when the file exports no createScene symbol, so the assertion below stops
    // the test before a call through a null pointer.
    auto createScene = reinterpret_cast<CreateSceneFunction>(library.resolve("createScene"));
    ASSERT_NE(nullptr, createScene);
    {
        // The scene lives in the inner block so its destructor runs while the library is still
        // loaded; unloading first would leave the destructor's code unmapped.
        std::unique_ptr<SceneInterface> scene(createScene());
        ASSERT_NE(nullptr, scene);
        EXPECT_EQ(QString("modeling"), scene->getName());
        EXPECT_EQ(QString("v1.0.3"), scene->getVersion());
        EXPECT_EQ(nullptr, scene->getIcon());
        EXPECT_FALSE(scene->showHandCursor());
        for (int time : {0, 100, 1000000})
            EXPECT_TRUE(scene->isActive(time));
        auto* object = dynamic_cast<QObject*>(scene.get());
        ASSERT_NE(nullptr, object);
        EXPECT_NE(nullptr, qobject_cast<SceneInterface*>(object));
        EXPECT_NE(nullptr, object->qt_metacast(SceneInterface_iid));
        auto* receiver = dynamic_cast<ICommand*>(scene.get());
        ASSERT_NE(nullptr, receiver);
        // Before any init a save command is answered with a null result rather than failing.
        EXPECT_TRUE(receiver->processCommand(Command(nullptr, "action", "modeling", "saveModel", "x")).isNull());
    }
    EXPECT_TRUE(library.unload());
}

} // namespace
