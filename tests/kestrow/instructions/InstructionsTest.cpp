// Instruction steps from a model's rules, the pose record, and the HTML page read back as a DOM
// with its pictures decoded again.
#include "instructions/InstructionStep.h"
#include "instructions/Instructions.h"
#include "instructions/InstructionsManager.h"
#include "instructions/StepPose.h"
#include "modeling/ModelingRule.h"
#include "modeling/SkeletalModel.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Pictures are made in ARGB32, the format decoded pictures are converted to before comparing, so
// equal colours compare equal.
QImage filledImage(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A step without pictures gives an empty string; a step with several gives their names joined by
// commas.
QStringList stepNames(const Instructions* instructions)
{
    QStringList names;
    for (const InstructionStep* step : instructions->getSteps())
        names.append(step->getImages().keys().join(","));
    return names;
}

// The page is parsed as XML, so it must be well formed; EXPECT rather than ASSERT lets the helper
// still return a document.
QDomDocument readPage(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    QString error;
    EXPECT_TRUE(document.setContent(&file, &error)) << error.toStdString();
    return document;
}

// Element children only, skipping text nodes such as the step captions and picture names.
QList<QDomElement> childElements(const QDomElement& parent)
{
    QList<QDomElement> children;
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children.append(child);
    return children;
}

// Rules are owned here and lent to the model by pointer; members are destroyed in reverse order,
// so model goes before the rules it points at.
class InstructionsManagerTest : public ::testing::Test
{
protected:
    ModelingRule* addRule(QString parent, QString child)
    {
        rules.push_back(std::make_unique<ModelingRule>(parent, child, 0));
        model.addRule(rules.back().get());
        return rules.back().get();
    }

    std::vector<std::unique_ptr<ModelingRule>> rules;
    SkeletalModel model{nullptr, QString()};
    // With no rules manager, getInstructions has no model to read, so the tests hand a model to
    // getInstructionsForModel.
    InstructionsManager manager{nullptr};
};

} // namespace

TEST_F(InstructionsManagerTest, StepsAreTheSortedNamesOfTheFirstModelWithoutEmptyOnes)
{
    // Names a and c each appear in two rules yet become one step each, and the empty child of the
    // third rule becomes no step.
    addRule("a", "b");
    addRule("c", "a");
    addRule("c", "");
    for (const char* name : {"a", "b", "c"})
        manager.setImage(name, filledImage(Qt::red, 2, 2));

    std::unique_ptr<Instructions> instructions(manager.getInstructionsForModel(&model));
    ASSERT_TRUE(instructions);
    EXPECT_EQ(stepNames(instructions.get()), QStringList({"a", "b", "c"}));
}

TEST_F(InstructionsManagerTest, StepsPointAtTheStoredPicturesAndKeepStepsWithoutOne)
{
    addRule("Zeta", "alpha");
    manager.setImage("alpha", filledImage(Qt::red, 2, 2));
    // Setting a picture under the same name again replaces it, so the step shows the blue 3×1 one.
    manager.setImage("alpha", filledImage(Qt::blue, 3, 1));

    std::unique_ptr<Instructions> instructions(manager.getInstructionsForModel(&model));
    ASSERT_TRUE(instructions);
    const QList<InstructionStep*> steps = instructions->getSteps();
    ASSERT_EQ(steps.size(), 2);
    // Upper case sorts first, by character code.
    EXPECT_TRUE(steps[0]->getImages().isEmpty());
    ASSERT_NE(steps[1]->getImage("alpha"), nullptr);
    EXPECT_EQ(*steps[1]->getImage("alpha"), filledImage(Qt::blue, 3, 1));
    // Pictures can also be fetched by position: index 0 is alpha, and index 1 is past the end.
    EXPECT_EQ(steps[1]->getImage(0), steps[1]->getImage("alpha"));
    EXPECT_EQ(steps[1]->getImage(1), nullptr);
    EXPECT_EQ(steps[1]->getImage("missing"), nullptr);
}

TEST_F(InstructionsManagerTest, NoModelGivesNoInstructions)
{
    EXPECT_EQ(manager.getInstructionsForModel(nullptr), nullptr);
    EXPECT_EQ(manager.getInstructions(), nullptr);
}

TEST(StepPoseTest, EqualityIgnoresTheIdButNotTheIndex)
{
    const QVector4D position(1, 2, 3, 4);
    const QQuaternion orientation(0.5f, 0.5f, 0.5f, 0.5f);
    // The constructor takes the index first and the id last, as the poses below that change one of
    // them show.
    const StepPose pose(1, position, orientation, 7);

    // Index, position and orientation decide equality while the id may differ, and a null pointer
    // never compares equal.
    EXPECT_TRUE(pose.equals(&pose));
    const StepPose otherId(1, position, orientation, 8);
    EXPECT_TRUE(pose.equals(&otherId));
    const StepPose otherIndex(2, position, orientation, 7);
    EXPECT_FALSE(pose.equals(&otherIndex));
    const StepPose otherPosition(1, QVector4D(1, 2, 3, 5), orientation, 7);
    EXPECT_FALSE(pose.equals(&otherPosition));
    const StepPose otherOrientation(1, position, QQuaternion(1, 0, 0, 0), 7);
    EXPECT_FALSE(pose.equals(&otherOrientation));
    EXPECT_FALSE(pose.equals(nullptr));
}

TEST(StepPoseTest, InterpolationEndsAtBothPosesAndKeepsThisPosesLabels)
{
    const StepPose from(1, QVector4D(0, 0, 0, 1), QQuaternion(2, 0, 0, 0), 10);
    const StepPose to(2, QVector4D(4, 8, -4, 1), QQuaternion(0, 0, 1, 0), 20);

    // At 0 the orientation comes out normalised, (2,0,0,0) becoming (1,0,0,0), while the position
    // is the start's own.
    std::unique_ptr<StepPose> start(from.interpolate(&to, 0.0f));
    EXPECT_EQ(start->getPosition(), from.getPosition());
    EXPECT_EQ(start->getOrientation(), QQuaternion(1, 0, 0, 0));
    EXPECT_EQ(start->getIndex(), 1);
    EXPECT_EQ(start->getId(), 10);

    std::unique_ptr<StepPose> end(from.interpolate(&to, 1.0f));
    EXPECT_EQ(end->getPosition(), to.getPosition());
    EXPECT_EQ(end->getOrientation(), to.getOrientation());
    // At every factor the result keeps the index and id of the pose interpolate is called on, 1
    // and 10, not those of `to`.
    EXPECT_EQ(end->getIndex(), 1);
    EXPECT_EQ(end->getId(), 10);

    // Halfway: (0+4)/2, (0+8)/2 and (0−4)/2 give (2, 4, −2), with w staying 1.
    std::unique_ptr<StepPose> middle(from.interpolate(&to, 0.5f));
    EXPECT_EQ(middle->getPosition(), QVector4D(2, 4, -2, 1));
}

TEST(StepPoseTest, NullOnlyWhenPositionAndOrientationAreNull)
{
    // QQuaternion() is the identity (1,0,0,0), not all zeros, so only the first pose, with every
    // component zero, counts as null.
    EXPECT_TRUE(StepPose(3, QVector4D(), QQuaternion(0, 0, 0, 0), 4).isNull());
    EXPECT_FALSE(StepPose(3, QVector4D(), QQuaternion(), 4).isNull());
    EXPECT_FALSE(StepPose(3, QVector4D(0, 0, 1, 0), QQuaternion(0, 0, 0, 0), 4).isNull());
}

class InstructionsPageTest : public ::testing::Test
{
protected:
    // Two pictures and two rules, alpha to beta and an empty parent to gamma, so the model's steps
    // are alpha, beta and gamma, the last without a picture.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        path = directory.filePath("instructions.html");
        manager.setImage("alpha", alphaPicture);
        manager.setImage("beta", betaPicture);
        rules.push_back(std::make_unique<ModelingRule>("alpha", "beta", 0));
        model.addRule(rules.back().get());
        rules.push_back(std::make_unique<ModelingRule>("", "gamma", 0));
        model.addRule(rules.back().get());
    }

    // A step holding both pictures, then the model's own steps (alpha, beta, gamma without one).
    std::unique_ptr<Instructions> pageSteps()
    {
        // The manager's list is destroyed when this returns, so each of its steps is copied, name
        // by name, into the combined list.
        std::unique_ptr<Instructions> instructions(manager.getInstructionsForModel(&model));
        auto* both = new InstructionStep();
        // Added beta first, yet the page shows alpha first, as getImages returns a QMap ordered by
        // name.
        both->addImage("beta", &betaPicture);
        both->addImage("alpha", &alphaPicture);
        auto* combined = new Instructions();
        combined->addStep(both);
        for (const InstructionStep* step : instructions->getSteps()) {
            auto* copy = new InstructionStep();
            const QMap<QString, QImage*> images = step->getImages();
            for (auto it = images.begin(); it != images.end(); ++it)
                copy->addImage(it.key(), it.value());
            combined->addStep(copy);
        }
        return std::unique_ptr<Instructions>(combined);
    }

    QTemporaryDir directory;
    QString path;
    // Half-transparent red, so the round trip through PNG must keep the alpha channel.
    QImage alphaPicture = filledImage(QColor(255, 0, 0, 128), 4, 3);
    QImage betaPicture = filledImage(QColor(0, 128, 255), 2, 5);
    std::vector<std::unique_ptr<ModelingRule>> rules;
    SkeletalModel model{nullptr, QString()};
    InstructionsManager manager{nullptr};
};

TEST_F(InstructionsPageTest, PageHasOneDivisionPerStepWithEachPictureAndItsName)
{
    pageSteps()->saveHtml(path);
    const QDomDocument document = readPage(path);

    EXPECT_EQ(document.doctype().name(), "html");
    const QDomElement html = document.documentElement();
    EXPECT_EQ(html.tagName(), "html");
    const QList<QDomElement> top = childElements(html);
    // The head comes out empty, and the body holds a single wrapper whose element children are the
    // step divisions.
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0].tagName(), "head");
    EXPECT_FALSE(top[0].hasChildNodes());
    EXPECT_EQ(top[1].tagName(), "body");
    const QList<QDomElement> bodyChildren = childElements(top[1]);
    ASSERT_EQ(bodyChildren.size(), 1);
    const QList<QDomElement> steps = childElements(bodyChildren[0]);

    struct ExpectedStep { QStringList names; QList<QImage> pictures; };
    const QList<ExpectedStep> expected = {
        {{"alpha", "beta"}, {alphaPicture, betaPicture}},
        {{"alpha"}, {alphaPicture}},
        {{"beta"}, {betaPicture}},
        {{}, {}},
    };
    ASSERT_EQ(steps.size(), expected.size());
    for (int s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        const QDomElement step = steps[s];
        EXPECT_EQ(step.tagName(), "div");
        EXPECT_EQ(step.attribute("class"), "step");
        const QDomNodeList stepNodes = step.childNodes();
        // Each step division holds a caption "N. step", numbered from 1, followed by a division
        // with its pictures.
        ASSERT_EQ(stepNodes.size(), 2);
        EXPECT_EQ(stepNodes.at(0).toText().data().trimmed(), QString("%1. step").arg(s + 1));
        const QDomElement pictures = stepNodes.at(1).toElement();
        EXPECT_EQ(pictures.tagName(), "div");
        EXPECT_EQ(pictures.attribute("class"), "step");

        const QDomNodeList pictureNodes = pictures.childNodes();
        // Two nodes per picture, a division around the img and then the name as text; the step
        // without pictures has neither.
        ASSERT_EQ(pictureNodes.size(), 2 * expected[s].names.size());
        for (int i = 0; i < expected[s].names.size(); ++i) {
            SCOPED_TRACE(expected[s].names[i].toStdString());
            const QDomElement inner = pictureNodes.at(2 * i).toElement();
            EXPECT_EQ(inner.tagName(), "div");
            EXPECT_EQ(inner.attribute("class"), "inner-step");
            const QList<QDomElement> images = childElements(inner);
            ASSERT_EQ(images.size(), 1);
            EXPECT_EQ(images[0].tagName(), "img");
            const QString source = images[0].attribute("src");
            const QString prefix = "data:image/png;base64,";
            ASSERT_TRUE(source.startsWith(prefix));
            // The src is a data URL; the text after the prefix is base64 PNG, decoded back into a
            // picture for comparison.
            const QImage decoded = QImage::fromData(QByteArray::fromBase64(source.mid(prefix.size()).toLatin1()), "PNG");
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), expected[s].pictures[i]);
            EXPECT_EQ(pictureNodes.at(2 * i + 1).toText().data().trimmed(), expected[s].names[i]);
        }
    }
}

TEST_F(InstructionsPageTest, SavingAgainOverwritesALongerFile)
{
    // A 200000-byte file sits where the page goes; saving must replace it rather than write over
    // its start.
    ASSERT_TRUE(TestFiles::write(path, QByteArray(200000, 'x')));
    Instructions empty;
    // An empty Instructions still writes a full, parseable page under 200 bytes.
    empty.saveHtml(path);

    const QByteArray content = TestFiles::read(path);
    EXPECT_FALSE(content.contains('x'));
    EXPECT_LT(content.size(), 200);
    QDomDocument document;
    EXPECT_TRUE(document.setContent(content));
}

TEST_F(InstructionsPageTest, UnwritablePathWritesNothing)
{
    const QString missingDirectory = directory.filePath("missing/instructions.html");
    // saveHtml does not create the missing folder, so no file appears.
    pageSteps()->saveHtml(missingDirectory);
    EXPECT_FALSE(QFile::exists(missingDirectory));
}

TEST(InstructionsBase64Test, PictureRoundTripsThroughPng)
{
    const QImage picture = filledImage(QColor(10, 20, 30), 7, 2);
    // imageToBase64 gives PNG bytes as base64 text; decoding that text shows the PNG signature at
    // the start and gives back the same 7×2 picture.
    const QByteArray bytes = QByteArray::fromBase64(Instructions::imageToBase64(picture).toLatin1());
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32), picture);
}
