// Every file the modeling plug-in writes without a GL context, saved onto targets that must fail:
// the old file stays as it was and the failure is reported (by the result, or by a warning where
// the writer has no result). The preset editor's save has its own row in EditorTest, the molecule
// data export (which needs a GL context) in MoleculeRendererExportGLTest.
#include "instructions/Instructions.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"
#include "modeling/rules/ModelJsonWriter.h"
#include "modeling/rules/RuleJsonWriter.h"
#include "modeling/skeletons/spatial/IcosaSkeleton.h"
#include "rules/PointFileWriter.h"

#include "support/FailingSaveTarget.h"
#include "support/MessageCapture.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Writers without a result report a failure only through the log.
bool savedWithoutWarning(const MessageCapture& messages)
{
    for (const MessageCapture::Message& message : messages.messages())
        if (message.type == QtWarningMsg && message.text.startsWith(QStringLiteral("Cannot save ")))
            return false;
    return true;
}

struct Writer
{
    const char* name;
    std::function<bool(const QString& path, const MessageCapture& messages)> save;
};

const Writer writers[] = {
    {"PointFile",
     [](const QString& path, const MessageCapture&) {
         return PointFileWriter::write(path, {QVector3D(1, 2, 3), QVector3D(4, 5, 6)});
     }},
    {"Rules",
     [](const QString& path, const MessageCapture& messages) {
         ModelingRule rule(QStringLiteral("parent"), QStringLiteral("child"), 0);
         saveRulesFile(path, {&rule});
         return savedWithoutWarning(messages);
     }},
    {"Model",
     [](const QString& path, const MessageCapture& messages) {
         SkeletalModel model(nullptr, QStringLiteral("cell"));
         saveModelFile(path, &model);
         return savedWithoutWarning(messages);
     }},
    {"InstructionsHtml",
     [](const QString& path, const MessageCapture& messages) {
         Instructions().saveHtml(path);
         return savedWithoutWarning(messages);
     }},
    {"SkeletonObj",
     [](const QString& path, const MessageCapture& messages) {
         IcosaSkeleton().exportObj(path, 0.0f);
         return savedWithoutWarning(messages);
     }},
};

struct WriterCase
{
    SaveFailure failure;
    Writer writer;
};

void PrintTo(const WriterCase& row, std::ostream* out)
{
    *out << row.writer.name << "/" << saveFailureName(row.failure);
}

class WritersSaveFailureTest : public ::testing::TestWithParam<WriterCase>
{
};

TEST_P(WritersSaveFailureTest, OldFileStaysAndTheFailureIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const FailingSaveTarget target(GetParam().failure, folder.filePath(QStringLiteral("out/target")));
    if (!target.unavailable().isEmpty())
        GTEST_SKIP() << target.unavailable().toStdString();
    MessageCapture messages;
    const bool reportedSaved =
        target.runSave([&](const QString& path) { return GetParam().writer.save(path, messages); });
    EXPECT_FALSE(reportedSaved);
    EXPECT_FALSE(savedWithoutWarning(messages)) << messages.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(target.leftIntact());
}

// The same writers succeed on an ordinary target, so the rows above fail for the target's sake.
TEST(WritersSaveTest, OrdinaryTargetIsWritten)
{
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        MessageCapture messages;
        const QString path = folder.filePath(QStringLiteral("target"));
        EXPECT_TRUE(writer.save(path, messages));
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}

std::vector<WriterCase> writerCases()
{
    std::vector<WriterCase> rows;
    for (const Writer& writer : writers)
        for (SaveFailure failure : {SaveFailure::FullDevice, SaveFailure::ParentIsFile, SaveFailure::FileSizeLimit,
                                    SaveFailure::DiskFillsUp})
            rows.push_back({failure, writer});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WritersSaveFailureTest, ::testing::ValuesIn(writerCases()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                             return std::string(info.param.writer.name) + saveFailureName(info.param.failure);
                         });

} // namespace
