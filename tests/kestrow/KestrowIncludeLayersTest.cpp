// The plug-in's folders stack one way: no file of the rules engine reaches a panel header, directly
// or through the plug-in's own headers it includes. The engine announces what the panels show
// through signals; the panel side includes the engine, never the reverse.
#include "support/QtPrinters.h"
#include "support/TemporaryFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The rules engine and the panels, as folders under the plug-in's source root.
const QStringList engineFolders = {QStringLiteral("rules"), QStringLiteral("modeling/rules"), QStringLiteral("library")};
const QStringList panelFolders = {QStringLiteral("panels"), QStringLiteral("modeling/gui")};

// Quoted includes as written; the plug-in names its own headers from the source root.
QStringList quotedIncludes(const QString& path)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QStringList includes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return includes;
    while (!file.atEnd()) {
        const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
        if (match.hasMatch())
            includes.append(match.captured(1));
    }
    return includes;
}

bool inPanelFolder(const QString& relativePath)
{
    for (const QString& folder : panelFolders)
        if (relativePath.startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

// Every chain "file -> header -> ... -> panel header" that starts at the file and runs through the
// source tree's own headers; headers outside the tree (the core library, Qt) end a chain.
void collectPanelChains(const QDir& root, const QStringList& chain, QSet<QString>& visited, QStringList& chains)
{
    for (const QString& include : quotedIncludes(root.filePath(chain.last()))) {
        if (!root.exists(include))
            continue;
        const QStringList longer = chain + QStringList{include};
        if (inPanelFolder(include)) {
            chains.append(longer.join(QStringLiteral(" -> ")));
            continue;
        }
        if (visited.contains(include))
            continue;
        visited.insert(include);
        collectPanelChains(root, longer, visited, chains);
    }
}

// The source files of the engine folders under root, relative to it, and the chains from them.
struct Scan
{
    int files = 0;
    QStringList chains;
};

Scan scanEngine(const QDir& root)
{
    Scan scan;
    for (const QString& folder : engineFolders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = root.relativeFilePath(it.next());
            ++scan.files;
            QSet<QString> visited{file};
            collectPanelChains(root, {file}, visited, scan.chains);
        }
    }
    scan.chains.sort();
    return scan;
}

struct LayerCase
{
    const char* name;
    // Files of a small source tree: relative path and content.
    QList<QPair<QString, QByteArray>> files;
    QStringList expectedChains;
};

void PrintTo(const LayerCase& row, std::ostream* out)
{
    *out << row.name;
}

class KestrowIncludeLayersTest : public ::testing::TestWithParam<LayerCase>
{
};

} // namespace

// The check itself, on small trees: what it must find and what it must let pass.
TEST_P(KestrowIncludeLayersTest, FindsEveryRouteFromTheEngineToAPanel)
{
    const LayerCase& row = GetParam();
    const TemporaryFolder tree;
    for (const auto& file : row.files)
        tree.write(file.first, file.second);

    const Scan scan = scanEngine(QDir(tree.path()));

    EXPECT_EQ(scan.chains, row.expectedChains);
}

INSTANTIATE_TEST_SUITE_P(
    SmallTrees, KestrowIncludeLayersTest,
    ::testing::Values(
        LayerCase{"direct_include_of_a_panel",
                  {{"rules/Engine.cpp", "#include \"rules/Engine.h\"\n#include \"panels/Form.h\"\n"},
                   {"rules/Engine.h", "#pragma once\n"},
                   {"panels/Form.h", "#pragma once\n"}},
                  {"rules/Engine.cpp -> panels/Form.h"}},
        LayerCase{"panel_reached_through_another_folder",
                  {{"modeling/rules/Writer.cpp", "  #  include \"library/Shelf.h\"\n"},
                   {"library/Shelf.h", "#include \"modeling/gui/Window.h\"\n"},
                   {"modeling/gui/Window.h", "#pragma once\n"}},
                  {"library/Shelf.h -> modeling/gui/Window.h",
                   "modeling/rules/Writer.cpp -> library/Shelf.h -> modeling/gui/Window.h"}},
        LayerCase{"panels_including_the_engine_and_outside_headers",
                  {{"rules/Engine.h", "#include \"core/Tavrin.h\"\n#include <QObject>\n"},
                   {"panels/Form.cpp", "#include \"rules/Engine.h\"\n"},
                   {"selection/Picker.cpp", "#include \"panels/Form.h\"\n"},
                   {"panels/Form.h", "#pragma once\n"}},
                  {}},
        LayerCase{"include_cycle_between_engine_headers",
                  {{"rules/A.h", "#include \"rules/B.h\"\n"},
                   {"rules/B.h", "#include \"rules/A.h\"\n#include \"panels/Form.h\"\n"},
                   {"panels/Form.h", "#pragma once\n"}},
                  {"rules/A.h -> rules/B.h -> panels/Form.h", "rules/B.h -> panels/Form.h"}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

TEST(KestrowIncludeLayers, RulesEngineReachesNoPanelHeader)
{
    const QDir root(QStringLiteral(KESTROW_SOURCE_DIR));
    ASSERT_TRUE(root.exists(QStringLiteral("rules/RulesManager.h"))) << root.path().toStdString();

    const Scan scan = scanEngine(root);

    EXPECT_GT(scan.files, 10) << "the engine folders were not found";
    EXPECT_EQ(scan.chains, QStringList()) << "a panel is included by the rules engine";
}
