// The one way files are saved: a failed save leaves the old target as it was and is reported;
// a successful one replaces the target whole; devices are written in place, never renamed over.
#include "core/FileSaver.h"

#include "support/FailingSaveTarget.h"
#include "support/MessageCapture.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Each way of handing contents to the saver.
struct SaveKind
{
    const char* name;
    std::function<bool(const QString& path)> save;
};

const QByteArray newContents(4096, 'n');

const SaveKind saveKinds[] = {
    {"Bytes", [](const QString& path) { return FileSaver::save(path, QStringLiteral("the bytes"), newContents); }},
    {"Stream",
     [](const QString& path) {
         // Gives up at the first short write and returns false, which is how a writer tells the
         // saver its contents could not be produced; four blocks of 4096 bytes make 16384 in all.
         return FileSaver::save(path, QStringLiteral("the stream"), [](QIODevice& device) {
             for (int block = 0; block < 4; ++block)
                 if (device.write(newContents) != newContents.size())
                     return false;
             return true;
         });
     }},
    // A text stream hands its bytes on in one write when it is flushed, and drops whatever part of
    // that write the file did not take without a word: the saver must notice on its own.
    {"TextStream",
     [](const QString& path) {
         return FileSaver::save(path, QStringLiteral("the text"), [](QIODevice& device) {
             // The stream is a temporary, so its destructor flushes it at the end of this
             // statement, before the lambda returns true whatever the device took.
             QTextStream(&device) << QString(100000, QLatin1Char('t'));
             return true;
         });
     }},
    {"Image",
     [](const QString& path) {
         // saveImage chooses the format from the path's suffix; the targets used below give PNG.
         QImage image(64, 64, QImage::Format_RGB32);
         image.fill(Qt::red);
         return FileSaver::saveImage(path, QStringLiteral("the image"), image);
     }},
};

// One row of the failure suite: a way the save is made to fail, paired with a way the contents are
// handed over.
struct FailureCase
{
    SaveFailure failure;
    SaveKind kind;
};

// Names a row in gtest's output as the failure's name and the kind's name joined by a slash.
void PrintTo(const FailureCase& row, std::ostream* out)
{
    *out << saveFailureName(row.failure) << "/" << row.kind.name;
}

class FileSaverFailureTest : public ::testing::TestWithParam<FailureCase>
{
protected:
    QTemporaryDir folder;
};

TEST_P(FileSaverFailureTest, OldTargetStaysAndTheFailureIsReported)
{
    ASSERT_TRUE(folder.isValid());
    // FailingSaveTarget arranges the failure for this path; where the environment cannot produce
    // it, unavailable() holds the reason and the row is skipped rather than failed.
    const FailingSaveTarget target(GetParam().failure, folder.filePath(QStringLiteral("out/target.png")));
    if (!target.unavailable().isEmpty())
        GTEST_SKIP() << target.unavailable().toStdString();
    MessageCapture messages;
    // Each row expects the save to fail, the old target to stay as it was, and exactly one warning
    // naming the thing saved and the target path.
    EXPECT_FALSE(target.runSave(GetParam().kind.save));
    EXPECT_TRUE(target.leftIntact());
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().type, QtWarningMsg);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("Cannot save the ")))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(messages.texts().first().contains(target.path())) << messages.texts().first().toStdString();
}

// The cross product of the four failures and the four save kinds: 16 rows.
std::vector<FailureCase> failureCases()
{
    std::vector<FailureCase> rows;
    for (SaveFailure failure : {SaveFailure::FullDevice, SaveFailure::ParentIsFile, SaveFailure::FileSizeLimit,
                                SaveFailure::DiskFillsUp})
        for (const SaveKind& kind : saveKinds)
            rows.push_back({failure, kind});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, FileSaverFailureTest, ::testing::ValuesIn(failureCases()),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             // The same pair as PrintTo but with no slash, since gtest accepts
                             // only letters, digits and underscores in test names.
                             return std::string(saveFailureName(info.param.failure)) + info.param.kind.name;
                         });

// The message ends with the system's own reason, which tells the user what to do. A write that
// stored part of its bytes before the disk filled up used to be reported as "Unknown error".
TEST(FileSaverTest, FailureGivesTheSystemsReason)
{
    // Each failure with the system reason its message must end with; the last two failures both
    // end in the same reason.
    const struct
    {
        SaveFailure failure;
        const char* reason;
    } cases[] = {
        {SaveFailure::FullDevice, "No space left on device"},
        {SaveFailure::ParentIsFile, "Not a directory"},
        {SaveFailure::FileSizeLimit, "File too large"},
        {SaveFailure::DiskFillsUp, "File too large"},
    };
    for (const auto& row : cases) {
        for (const SaveKind& kind : saveKinds) {
            SCOPED_TRACE(std::string(saveFailureName(row.failure)) + "/" + kind.name);
            // A fresh folder for each pair, so no target arranged for one row is left for the
            // next.
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const FailingSaveTarget target(row.failure, folder.filePath(QStringLiteral("out/target")));
            // GTEST_SKIP returns from the test body, so one unavailable failure skips every later
            // row as well.
            if (!target.unavailable().isEmpty())
                GTEST_SKIP() << target.unavailable().toStdString();
            MessageCapture messages;
            EXPECT_FALSE(target.runSave(kind.save));
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().endsWith(QStringLiteral(": ") + row.reason))
                << messages.texts().first().toStdString();
        }
    }
}

TEST(FileSaverTest, ReplacesALongerOldFileWholeAndLeavesNoFileBeside)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("target"));
    // An old file far longer than the new contents: a save written in place without truncating
    // would leave "short" followed by the rest of the 'o' bytes.
    ASSERT_TRUE(TestFiles::write(path, QByteArray(100000, 'o')));

    EXPECT_TRUE(FileSaver::save(path, QStringLiteral("the bytes"), QByteArrayLiteral("short")));
    EXPECT_EQ(TestFiles::read(path), QByteArrayLiteral("short"));
    // Listing hidden files too shows that no temporary file was left beside the target.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target")});
}

TEST(FileSaverTest, ContentsThatCannotBeProducedLeaveTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("target"));
    ASSERT_TRUE(TestFiles::write(path, FailingSaveTarget::oldContents));

    MessageCapture messages;
    // The writer puts out part of the contents and then reports failure; the old file must stay,
    // the message must say the contents could not be written, and no partial file may remain.
    EXPECT_FALSE(FileSaver::save(path, QStringLiteral("the half"), [](QIODevice& device) {
        device.write("half of it");
        return false;
    }));
    EXPECT_EQ(TestFiles::read(path), FailingSaveTarget::oldContents);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Cannot save the half to %1: the contents could not be written")
                                                .arg(path)});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target")});
}

TEST(FileSaverTest, ImageFormatFollowsTheSuffixAndIsPngWithoutOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A .jpg path gives JPEG, which starts with the bytes FF D8; .png, a name without suffix and
    // an unknown suffix all give PNG, which starts with 89 and "PNG".
    for (const char* name : {"picture.jpg", "picture.png", "picture", "picture.unknownsuffix"}) {
        SCOPED_TRACE(name);
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(FileSaver::saveImage(path, QStringLiteral("the image"), image));
        const QByteArray bytes = TestFiles::read(path);
        const bool jpeg = QByteArray(name).endsWith(".jpg");
        EXPECT_EQ(bytes.startsWith("\xFF\xD8"), jpeg);
        EXPECT_EQ(bytes.startsWith("\x89PNG"), !jpeg);
    }
}

// Renaming over a device would swap the device node for a plain file; as root that is possible.
TEST(FileSaverTest, ADeviceIsWrittenInPlaceAndStaysADevice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("null"));
    // Making a character device node needs privileges, so the test is skipped where mknod fails.
    if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";
    EXPECT_TRUE(FileSaver::save(path, QStringLiteral("the bytes"), QByteArrayLiteral("discarded")));
    struct stat status {};
    // After the save the path must still be a character device, which only a write in place
    // leaves.
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

} // namespace
