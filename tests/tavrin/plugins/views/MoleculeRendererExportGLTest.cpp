// The molecule data export ("exportData"): the protein, lipid and fibre dumps in that order, saved
// whole, and on a target that cannot be written the old file stays and the failure is logged.
// The writers that need no GL context have their table in WritersSaveFailureTest.
#include "MoleculeRendererFixture.h"

#include "support/FailingSaveTarget.h"
#include "support/MessageCapture.h"
#include "support/TemporaryFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace {

class MoleculeRendererExportGLTest : public MoleculeRendererFixture
{
protected:
    // One lipid of two atoms, type 0, centred at (10, 20, 30) with w 12.
    void addTwoAtomLipid() { addLipid({10, 20, 30}, {{1, 2, 3, 1.5f}, {-1, -2, -3, 2.5f}}); }

    // The three dumps of that scene: no protein atom, the lipid's two atoms moved to its centre
    // (type 0 + 45), no fibre sphere.
    static QByteArray expectedDump()
    {
        QByteArray bytes;
        TestFiles::appendInt32(bytes, 0);
        TestFiles::appendInt32(bytes, 2);
        bytes += TestFiles::floats({11, 22, 33, 13.5f});
        TestFiles::appendInt32(bytes, 45);
        bytes += TestFiles::floats({9, 18, 27, 14.5f});
        TestFiles::appendInt32(bytes, 45);
        TestFiles::appendInt32(bytes, 0);
        return bytes;
    }

    static bool failureLogged(const MessageCapture& messages, const QString& path)
    {
        const QString prefix = QStringLiteral("Cannot save the molecule data to %1: ").arg(path);
        for (const MessageCapture::Message& message : messages.messages())
            if (message.type == QtWarningMsg && message.text.startsWith(prefix))
                return true;
        return false;
    }
};

TEST_F(MoleculeRendererExportGLTest, ReplacesALongerOldFileWithTheThreeDumps)
{
    addTwoAtomLipid();
    const TemporaryFolder folder;
    const QString path = folder.write(QStringLiteral("molecules.bin"), QByteArray(4096, 'x'));
    MessageCapture messages;
    renderer->exportData(path);
    EXPECT_EQ(expectedDump(), folder.read(QStringLiteral("molecules.bin")));
    EXPECT_FALSE(failureLogged(messages, path));
}

class MoleculeRendererExportFailureGLTest : public MoleculeRendererExportGLTest,
                                            public ::testing::WithParamInterface<SaveFailure>
{
};

TEST_P(MoleculeRendererExportFailureGLTest, OldFileStaysAndTheFailureIsReported)
{
    addTwoAtomLipid();
    const TemporaryFolder folder;
    const FailingSaveTarget target(GetParam(), folder.path(QStringLiteral("out/molecules.bin")));
    if (!target.unavailable().isEmpty())
        GTEST_SKIP() << target.unavailable().toStdString();
    MessageCapture messages;
    target.runSave([&](const QString& path) {
        renderer->exportData(path);
        return true;
    });
    EXPECT_TRUE(target.leftIntact());
    EXPECT_TRUE(failureLogged(messages, target.path())) << messages.texts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(FailingTargets, MoleculeRendererExportFailureGLTest,
                         ::testing::Values(SaveFailure::FullDevice, SaveFailure::ParentIsFile,
                                           SaveFailure::FileSizeLimit),
                         [](const ::testing::TestParamInfo<SaveFailure>& info) {
                             return std::string(saveFailureName(info.param));
                         });

} // namespace
