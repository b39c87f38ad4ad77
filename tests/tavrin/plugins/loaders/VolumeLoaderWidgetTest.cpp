// The raw-volume form: its defaults, settings files (truncation, clamps, wrong types), what it
// sends while being filled, and its answers to "set", "get" and "list".
#include "plugins/loaders/VolumeLoaderWidget.h"
#include "support/QtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One expected value per control that the tests read back; size and ratio are indexed x, y, z in
// that order.
struct FormValues
{
    int size[3];
    float ratio[3];
    int bytesPerVoxel;
    int usedBits;
    int skipBytes;
    bool littleEndian;
    bool isSigned;
    int addValue;
};

// Uses EXPECT rather than ASSERT, so every mismatching control is reported and not just the first.
// Ratios use EXPECT_FLOAT_EQ, which lets a value such as 0.25 that passes through a float getter
// compare within a few ULPs.
void expectValues(const FormValues& expected, const VolumeLoaderWidget& form)
{
    EXPECT_EQ(expected.size[0], form.getSizeX());
    EXPECT_EQ(expected.size[1], form.getSizeY());
    EXPECT_EQ(expected.size[2], form.getSizeZ());
    EXPECT_FLOAT_EQ(expected.ratio[0], form.getRatioX());
    EXPECT_FLOAT_EQ(expected.ratio[1], form.getRatioY());
    EXPECT_FLOAT_EQ(expected.ratio[2], form.getRatioZ());
    EXPECT_EQ(expected.bytesPerVoxel, form.getBytesPerVoxel());
    EXPECT_EQ(expected.usedBits, form.getUsedBits());
    EXPECT_EQ(expected.skipBytes, form.getSkipBytes());
    EXPECT_EQ(expected.littleEndian, form.isLittleEndian());
    EXPECT_EQ(expected.isSigned, form.isSigned());
    EXPECT_EQ(expected.addValue, form.getAddValue());
}

// What a fresh form holds: a 128 x 128 x 128 volume, unit ratios, one byte per voxel with 8 bits
// used, no skipped bytes, little endian, unsigned and add value 0. Cases that must leave the
// controls untouched compare against this.
const FormValues defaults{{128, 128, 128}, {1, 1, 1}, 1, 8, 0, true, false, 0};

class VolumeLoaderWidgetTest : public ::testing::Test
{
protected:
    // Records, in order, every command the form emits, so tests can count them and inspect their
    // fields. The lambda answers each one with an empty QVariant. The form is also the
    // connection's context, so the connection lives exactly as long as the form.
    void SetUp() override
    {
        QObject::connect(&form, &VolumeLoaderWidget::sendCommand, &form, [this](const Command& command) {
            sent.push_back(command);
            return QVariant();
        });
    }

    // QJsonDocument::fromJson returns a null document for text it cannot parse, and its object()
    // is empty. A malformed fixture here therefore loads as empty settings instead of failing.
    void load(const char* json)
    {
        QJsonObject settings = QJsonDocument::fromJson(json).object();
        form.loadSettings(&settings);
    }

    // Built anew for each test, so each one starts from the defaults with an empty sent list.
    VolumeLoaderWidget form;
    std::vector<Command> sent;
};

TEST_F(VolumeLoaderWidgetTest, FreshFormHoldsTheDefaults)
{
    expectValues(defaults, form);
    EXPECT_EQ(QString("VolumeLoaderWidget"), form.objectName());
    EXPECT_EQ(QString("Form"), form.windowTitle());
    EXPECT_EQ(QString("volumeloader"), form.getName());
}

TEST_F(VolumeLoaderWidgetTest, SettingsAreTruncatedAndClampedIntoTheControls)
{
    struct Case
    {
        const char* name;
        const char* json;
        FormValues expected;
    };
    // Worked cases. For sizes, 512.9 becomes 512, a missing z becomes 0, 5000 and 1e300 clamp to
    // 2048, and -3 clamps to 0. For ratios, 2.5 becomes 1 and -1 becomes 0. bytesPerVoxel 9 clamps
    // to 4, usedBits 40 to 32, and skipBytes 1024 and addValue 100 both to 99. A number that is
    // not whole, such as 2.5 or 1e12, reads 0. The string "12", the string "yes" and the integer 1
    // read 0 or false.
    const Case cases[] = {
        {"sizes truncated, a missing member reads 0", R"({"size": {"x": 512.9, "y": 256}})",
         {{512, 256, 0}, {1, 1, 1}, 1, 8, 0, true, false, 0}},
        {"sizes clamped to the largest texture", R"({"size": {"x": 5000, "y": -3, "z": 1e300}})",
         {{2048, 0, 2048}, {1, 1, 1}, 1, 8, 0, true, false, 0}},
        {"ratios clamped to 0 .. 1", R"({"ratio": {"x": 2.5, "y": 0.25, "z": -1}})",
         {{128, 128, 128}, {1, 0.25f, 0}, 1, 8, 0, true, false, 0}},
        {"size that is not an object reads as empty", R"({"size": "big", "ratio": [1, 2]})",
         {{0, 0, 0}, {0, 0, 0}, 1, 8, 0, true, false, 0}},
        {"integers clamped", R"({"bytesPerVoxel": 9, "usedBits": 40, "skipBytes": 1024, "addValue": 100})",
         {{128, 128, 128}, {1, 1, 1}, 4, 32, 99, true, false, 99}},
        {"a number that is not whole reads 0", R"({"bytesPerVoxel": 2.5, "usedBits": 12.5, "addValue": 1e12})",
         {{128, 128, 128}, {1, 1, 1}, 0, 0, 0, true, false, 0}},
        {"wrong types read 0 or false", R"({"usedBits": "12", "isSigned": "yes", "isLittleEndian": 1})",
         {{128, 128, 128}, {1, 1, 1}, 1, 0, 0, false, false, 0}},
        {"everything", R"({"size": {"x": 64, "y": 32, "z": 16}, "ratio": {"x": 0.5, "y": 1, "z": 0.75},
                           "bytesPerVoxel": 2, "usedBits": 12, "skipBytes": 8, "isLittleEndian": false,
                           "isSigned": true, "addValue": 5})",
         {{64, 32, 16}, {0.5f, 1, 0.75f}, 2, 12, 8, false, true, 5}},
        {"absent keys leave the controls alone", "{}", defaults},
        {"the control's name is not a settings key", R"({"littleEndian": false, "sizeX": 7})", defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own unconnected form, so values from one case never carry into the
        // next and nothing lands in sent.
        VolumeLoaderWidget fresh;
        QJsonObject settings = QJsonDocument::fromJson(c.json).object();
        // Only the "{}" fixture has '}' as its second character. Any other fixture that parses to
        // an empty object must therefore be broken JSON, and it stops the case here rather than
        // passing silently as empty settings.
        ASSERT_FALSE(c.json[1] != '}' && settings.isEmpty()) << "fixture is not JSON";
        fresh.loadSettings(&settings);
        expectValues(c.expected, fresh);
    }
}

TEST_F(VolumeLoaderWidgetTest, NullSettingsChangeNothing)
{
    // A null settings pointer must leave every control at its default and send nothing.
    form.loadSettings(nullptr);
    expectValues(defaults, form);
    EXPECT_TRUE(sent.empty());
}

TEST_F(VolumeLoaderWidgetTest, ByteOrderSettingSendsOneSet)
{
    // With no control focused, only the byte-order change produces a command. The size and
    // usedBits changes are applied silently, in contrast to the focused spin box in the next test.
    load(R"({"isLittleEndian": false, "size": {"x": 3, "y": 4, "z": 5}, "usedBits": 16})");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QString("set"), sent[0].command);
    EXPECT_EQ(QString("volumeloader"), sent[0].receiver);
    EXPECT_EQ((QMap<QString, QVariant>{{"littleEndian", false}}), sent[0].args);
    // The sender is the form seen through its ICommand base, so the comparison is made against
    // that pointer.
    EXPECT_EQ(static_cast<ICommand*>(&form), sent[0].sender);
    // Unchanged, it sends nothing.
    load(R"({"isLittleEndian": false})");
    EXPECT_EQ(1u, sent.size());
}

TEST_F(VolumeLoaderWidgetTest, SpinBoxWithFocusSendsWhileSettingsLoad)
{
    // The window must be shown and active before setFocus takes effect. The focus is asserted so
    // that a failure to activate does not look like a sending bug.
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* usedBits = form.findChild<QSpinBox*>("usedBits");
    usedBits->setFocus();
    ASSERT_TRUE(usedBits->hasFocus());
    // Both values change, but only the focused usedBits spin box sends. Its single set carries
    // just its own key with the new value 12.
    load(R"({"usedBits": 12, "skipBytes": 4})");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(QStringList{"usedBits"}, sent[0].args.keys());
    EXPECT_EQ(12, sent[0].args.value("usedBits").toInt());
}

TEST_F(VolumeLoaderWidgetTest, SetCommandUpdatesTheFormWithoutSending)
{
    // A set addressed either to "volumeloader" or to an empty receiver changes the control and
    // returns an invalid QVariant. Nothing is sent, so applying a received set never echoes back
    // out.
    EXPECT_FALSE(form.processCommand(Command(nullptr, "set", "volumeloader", "usedBits", 12)).isValid());
    EXPECT_EQ(12, form.getUsedBits());
    EXPECT_FALSE(form.processCommand(Command(nullptr, "set", "", "littleEndian", false)).isValid());
    EXPECT_FALSE(form.isLittleEndian());
    EXPECT_TRUE(sent.empty());
}

TEST_F(VolumeLoaderWidgetTest, CommandsForOtherReceiversAreIgnored)
{
    // usedBits stays at its default of 8 because the set was addressed to another receiver.
    EXPECT_FALSE(form.processCommand(Command(nullptr, "set", "moleculerenderer", "usedBits", 3)).isValid());
    EXPECT_EQ(8, form.getUsedBits());
    EXPECT_FALSE(form.processCommand(Command(nullptr, "list", "moleculerenderer", QMap<QString, QVariant>())).isValid());
    // "action" is not answered even for this receiver.
    EXPECT_FALSE(form.processCommand(Command(nullptr, "action", "volumeloader", "sizeX", QVariant())).isValid());
}

TEST_F(VolumeLoaderWidgetTest, GetAnswersTheFirstKeyThatNamesAControl)
{
    form.processCommand(Command(nullptr, "set", "volumeloader", "sizeY", 64));
    // QMap iterates keys in sorted order. "foo" comes before "sizeY", is not a control and is
    // skipped, and sizeY then answers the 64 set above.
    const QMap<QString, QVariant> keys{{"foo", QVariant()}, {"sizeY", QVariant()}};
    EXPECT_EQ(QVariant(64), form.processCommand(Command(nullptr, "get", "volumeloader", keys)));
    EXPECT_FALSE(form.processCommand(Command(nullptr, "get", "volumeloader", "foo", QVariant())).isValid());
}

TEST_F(VolumeLoaderWidgetTest, ListNamesEveryBoundControl)
{
    // The empty receiver and the form's own name must both give the full list.
    for (const QString& receiver : {QString(), QString("volumeloader")}) {
        SCOPED_TRACE(receiver.toStdString());
        const QStringList lines = form.processCommand(Command(nullptr, "list", receiver, QMap<QString, QVariant>())).toStringList();
        // There are twelve lines: three sizes, three ratios and six scalar controls. filter()
        // matches substrings, so each key must occur in exactly one line and no other line may
        // contain it.
        EXPECT_EQ(12, lines.size()) << lines.join("\n").toStdString();
        for (const char* key : {"sizeX", "ratioZ", "bytesPerVoxel", "usedBits", "skipBytes", "littleEndian",
                                "isSigned", "addValue"})
            EXPECT_EQ(1, lines.filter(key).size()) << key;
    }
}

} // namespace
