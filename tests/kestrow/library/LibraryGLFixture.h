/*
 * Builds each test's objects on the base fixture's core in a fixed order: working directory, then
 * a ProteinRenderer on the core, a RulesManager on core and renderer, and finally an
 * ElementsLibrary given both and pointed at "data/modeling/". TearDown releases them in reverse,
 * so the library is gone before the rules and renderer it was handed, and all are gone before the
 * base fixture ends. Paths passed to the helpers are relative to the working directory, and
 * makeLibrary can be called again to get a fresh library on the same renderer and rules.
 */
#pragma once

// The element library's world: a fresh core on the shared context with a real protein renderer
// and rules engine, a temporary working directory holding "data/modeling/", and writers of small
// library files, PDB structures and model documents.

#include "library/ElementsLibrary.h"
#include "modeling/ModelingIngredient.h"
#include "modeling/SkeletalModel.h"
#include "plugins/views/ProteinRenderer.h"
#include "rules/RulesManager.h"
#include "scene/Ingredient.h"
#include "support/CoreGLTest.h"
#include "support/MessageCapture.h"
#include "support/QtPrinters.h"
#include "support/TemporaryWorkingDirectory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// One library entry as the file holds it; members left out stay out.
inline QJsonObject libraryEntry(const char* name, const char* pdb)
{
    // For example libraryEntry("Beta", "2def") gives {"name": "Beta", "source": {"pdb": "2def"}}.
    QJsonObject source;
    source.insert(QStringLiteral("pdb"), QString::fromLatin1(pdb));
    QJsonObject object;
    object.insert(QStringLiteral("name"), QString::fromLatin1(name));
    object.insert(QStringLiteral("source"), source);
    return object;
}

inline QJsonObject jsonVector(float x, float y, float z)
{
    // Each float is widened to double, the number type QJsonObject stores.
    return QJsonObject{{"X", double(x)}, {"Y", double(y)}, {"Z", double(z)}};
}

class LibraryGLFixture : public CoreGLTest
{
protected:
    void SetUp() override
    {
        CoreGLTest::SetUp();
        // Made before the renderer, rules and library, and released after them in TearDown.
        workingDirectory = std::make_unique<TemporaryWorkingDirectory>();
        renderer = std::make_unique<ProteinRenderer>(core.get());
        rules = std::make_unique<RulesManager>(core.get(), renderer.get(), nullptr, nullptr, nullptr);
        library = makeLibrary();
    }

    void TearDown() override
    {
        // Reverse of SetUp: the library holds pointers to the rules and renderer, so it is
        // destroyed first.
        library.reset();
        rules.reset();
        renderer.reset();
        workingDirectory.reset();
        CoreGLTest::TearDown();
    }

    std::unique_ptr<ElementsLibrary> makeLibrary()
    {
        // A new library on the fixture's core, renderer and rules; tests call this again to
        // simulate a restart.
        auto made = std::make_unique<ElementsLibrary>(core.get(), renderer.get(), nullptr, rules.get());
        made->setPath(QStringLiteral("data/modeling/"));
        return made;
    }

    void writeLibrary(const QJsonArray& entries)
    {
        // Replaces any earlier library file with Qt's indented JSON of the array.
        write(libraryFile, QJsonDocument(entries).toJson());
    }

    QString write(const QString& relativePath, const QByteArray& content)
    {
        return workingDirectory->write(relativePath, content);
    }

    QByteArray read(const QString& relativePath) const { return workingDirectory->read(relativePath); }

    bool exists(const QString& relativePath) const { return QFile::exists(workingDirectory->path(relativePath)); }

    // A small structure of count atoms around the origin, in the fixed PDB columns.
    static QByteArray structure(int count, float spread)
    {
        static const char* const elements[] = {" C", " N", " O"};
        static const char* const names[] = {"CA", "N", "O"};
        QByteArray text;
        for (int index = 0; index < count; ++index) {
            // The moduli spread atoms over a small grid: index 0 gives (-5, -6, -3) times spread,
            // index 1 gives (2, -1, 0) times spread.
            const float x = spread * float((index * 7) % 11 - 5);
            const float y = spread * float((index * 5) % 13 - 6);
            const float z = spread * float((index * 3) % 7 - 3);
            // Fixed columns: record name in 6, serial in 5, atom name in 4, residue "ALA", chain
            // 'A', residue 1, three coordinates of width 8 with 3 decimals, occupancy 1.00, B
            // factor 0.00, element right-justified in 2; names cycle CA, N, O with elements C, N,
            // O.
            text += QString::asprintf("%-6s%5d %-4s %-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f          %2s\n", "ATOM",
                                      index + 1, names[index % 3], "ALA", 'A', 1, double(x), double(y), double(z),
                                      1.0, 0.0, elements[index % 3])
                        .toLatin1();
        }
        return text;
    }

    // A model document on a point skeleton whose rules link the given parent and child names.
    void writeModel(const QString& fileName, const QList<QPair<QString, QString>>& parentChildNames)
    {
        QJsonArray ruleDocuments;
        for (const auto& names : parentChildNames)
            ruleDocuments.append(QJsonObject{{"ParentName", names.first}, {"ChildName", names.second}, {"Type", 0}});
        const QJsonObject document{{"Skeleton", QJsonObject{{"Name", "PointSkeleton"}}}, {"Rules", ruleDocuments}};
        write("data/modeling/models/" + fileName, QJsonDocument(document).toJson());
    }

    SkeletalModel* registeredModel(const QString& name) const
    {
        // Returns the first registered model with that name, or null when none matches.
        for (SkeletalModel* model : rules->getModels()) {
            if (model->getName() == name)
                return model;
        }
        return nullptr;
    }

    // Both paths are relative to the working directory.
    const QString libraryFile = QStringLiteral("data/modeling/modeling-elements-library.json");
    const QString cacheFile = QStringLiteral("data/modeling/cache-files/ingredients-cache.bin");
    std::unique_ptr<TemporaryWorkingDirectory> workingDirectory;
    std::unique_ptr<ProteinRenderer> renderer;
    std::unique_ptr<RulesManager> rules;
    std::unique_ptr<ElementsLibrary> library;
};
