#pragma once

// The rules scene for the tests of the manager's command set and files, also with an element
// library read from a small library file in a temporary working directory.

#include "kestrow/support/RulesSceneGLFixture.h"
#include "library/ElementsLibrary.h"
#include "support/TemporaryWorkingDirectory.h"

#include <memory>

using RulesCommandsGLTest = RulesSceneGLTest;

// Two ingredients, whose reference elements become protein instances 0 ("1ABC", type 0) and 1
// ("2DEF", type 1); the second is turned a quarter about y.
class RulesLibraryGLTest : public RulesCommandsGLTest
{
protected:
    static constexpr const char* libraryPath = "data/modeling/modeling-elements-library.json";

    void SetUp() override
    {
        RulesCommandsGLTest::SetUp();
        files = std::make_unique<TemporaryWorkingDirectory>();
        files->write(libraryPath, R"([
            {"name": "alpha", "source": {"pdb": "1abc.pdb"}},
            {"name": "beta", "source": {"pdb": "2def"}, "rotation": {"X": 0, "Y": 0.7071068, "Z": 0, "S": 0.7071068}}
        ])");
        renderer->proteinAtomCount = {3, 5};
        library = std::make_unique<ElementsLibrary>(core.get(), renderer.get(), nullptr, manager.get());
        library->setPath("data/modeling/");
        library->loadLibrary("modeling-elements-library.json");
        manager->setElementsLibrary(library.get());
    }

    void TearDown() override
    {
        manager->setElementsLibrary(nullptr);
        library.reset();
        RulesCommandsGLTest::TearDown();
        files.reset();
    }

    QByteArray read(const QString& relativePath) const { return files->read(relativePath); }

    std::unique_ptr<TemporaryWorkingDirectory> files;
    std::unique_ptr<ElementsLibrary> library;
};
