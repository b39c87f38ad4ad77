// The exporters accept ids and an export request and write nothing.
#include "gui/ObjExporter.h"
#include "gui/VolumeExporter.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opens the ids an exporter holds for assertions.
template <typename Exporter>
class OpenExporter : public Exporter
{
public:
    using Exporter::Exporter;
    // Exposes the exporter's protected `data` member, which setData fills, by deriving from the
    // exporter under test.
    QSet<int> ids() const { return this->data; }
};

template <typename Exporter>
class ExportersTest : public ::testing::Test
{
};

using ExporterTypes = ::testing::Types<ObjExporter, VolumeExporter>;
// Each typed test below runs once with ObjExporter and once with VolumeExporter.
TYPED_TEST_SUITE(ExportersTest, ExporterTypes);

TYPED_TEST(ExportersTest, SetDataReplacesTheIds)
{
    OpenExporter<TypeParam> exporter(nullptr);
    EXPECT_TRUE(exporter.ids().isEmpty());
    exporter.setData({3, 1, 4});
    // The ids are compared as a set, so the order 3, 1, 4 given to setData does not matter.
    EXPECT_EQ((QSet<int>{1, 3, 4}), exporter.ids());
    // An empty list clears the ids rather than leaving the previous ones in place.
    exporter.setData({});
    EXPECT_TRUE(exporter.ids().isEmpty());
}

TYPED_TEST(ExportersTest, ExportToCreatesNoFileAndKeepsTheIds)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    int context = 0;
    OpenExporter<TypeParam> exporter(&context);
    exporter.setData({7});
    // A second exporter with no ids, called through the AbstractExporter interface.
    std::unique_ptr<AbstractExporter> base = std::make_unique<OpenExporter<TypeParam>>(&context);
    exporter.exportTo(directory.filePath("out.obj"));
    base->exportTo(directory.filePath("base.raw"));
    // The listing includes files and folders but leaves out "." and "..", so an empty list means
    // neither call wrote anything.
    EXPECT_TRUE(QDir(directory.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(QSet<int>{7}, exporter.ids());
}

} // namespace
