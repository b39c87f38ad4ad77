#include "curvegenerator/CurveGeneratorWidget.h"

#include "ui_CurveGeneratorWidget.h"

#include "commands/GuiHelper.h"
#include "curvegenerator/CurveGenerator.h"

#include <QDebug>

namespace {

const QString receiverName = QStringLiteral("curvegenerator");

} // namespace

CurveGeneratorWidget::CurveGeneratorWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::CurveGeneratorWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    // The helper has no Qt parent of its own; this widget keeps it alive and ends it.
    guiHelper->setParent(this);
    guiHelper->bindGui(this, this, {}, {});
    connect(guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { emit sendCommand(command); });
}

CurveGeneratorWidget::~CurveGeneratorWidget()
{
    delete ui;
}

void CurveGeneratorWidget::setCurveGenerator(CurveGenerator* generator)
{
    curveGenerator = generator;
}

QString CurveGeneratorWidget::getName()
{
    return receiverName;
}

QVariant CurveGeneratorWidget::processCommand(const Command& command)
{
    if (command.command == "list" && command.receiver == receiverName)
        return QVariant(QStringList(guiHelper->listCommands(this, this)));
    if (!command.receiver.isEmpty() && command.receiver != receiverName)
        return QVariant();

    if (command.command == "get")
        return guiHelper->getValueFromGui(this, command.args);
    if (command.command == "set") {
        guiHelper->syncGui(this, command.args);
        for (const QString& key : command.args.keys())
            applySetting(key);
    } else if (command.command == "action") {
        for (const QString& key : command.args.keys())
            runAction(key);
    }
    return QVariant();
}

// The controls name what a line may read or write; the tables what the generator acts on.
bool CurveGeneratorWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key) || (verb == QLatin1String("set") && settings().contains(key))
        || (verb == QLatin1String("action") && actions().contains(key));
}

// The settings are the spin boxes' numbers, whole ones within their range for the integer boxes;
// the stage buttons take no value.
CommandValueKind CurveGeneratorWidget::valueKind(const QString& verb, const QString& key)
{
    return GuiHelper::controlKind(this, verb, key);
}

// The form's controls hold every setting.
QStringList CurveGeneratorWidget::settingKeys()
{
    return GuiHelper::settingKeys(this);
}

void CurveGeneratorWidget::applySetting(const QString& key)
{
    if (!curveGenerator) {
        qWarning().noquote() << "curvegenerator: no curve generator for the setting" << key;
        return;
    }
    if (const Handler apply = settings().value(key, nullptr))
        apply(*this);
}

void CurveGeneratorWidget::runAction(const QString& key)
{
    if (!curveGenerator) {
        qWarning().noquote() << "curvegenerator: no curve generator for the action" << key;
        return;
    }
    if (const Handler run = actions().value(key, nullptr))
        run(*this);
}

// The keys of "set" and the generator setting each feeds. The value is read back from the
// control, so the generator gets it clamped to the control's range and rounded to its decimals.
const QHash<QString, CurveGeneratorWidget::Handler>& CurveGeneratorWidget::settings()
{
    using W = CurveGeneratorWidget;
    static const QHash<QString, Handler> table = {
        {"seed", [](W& w) { w.curveGenerator->setSeed(w.ui->seed->value()); }},
        {"midpointDisplacement",
         [](W& w) { w.curveGenerator->setMidpointDistance(float(w.ui->midpointDisplacement->value())); }},
        {"midpointRoughness", [](W& w) { w.curveGenerator->setRoughness(float(w.ui->midpointRoughness->value())); }},
        {"numPointsInterpolation1",
         [](W& w) { w.curveGenerator->setNumPointsInsertedA(w.ui->numPointsInterpolation1->value()); }},
        {"numPointsInterpolation2",
         [](W& w) { w.curveGenerator->setNumPointsInsertedB(w.ui->numPointsInterpolation2->value()); }},
    };
    return table;
}

// The keys of "action" and the generator stage each runs.
const QHash<QString, CurveGeneratorWidget::Handler>& CurveGeneratorWidget::actions()
{
    using W = CurveGeneratorWidget;
    static const QHash<QString, Handler> table = {
        {"generateRnaAll", [](W& w) { w.curveGenerator->generateAllHandler(); }},
        {"generateRnaBackbone", [](W& w) { w.curveGenerator->generateRBABackboneHandler(); }},
        {"interpolateBackbone", [](W& w) { w.curveGenerator->interpolatBackboneHandler(); }},
        {"midpointDisplacement", [](W& w) { w.curveGenerator->midpointDisplacementHandler(); }},
        {"interpolateDisplacedPoints", [](W& w) { w.curveGenerator->interpolateDisplacedPointsHandler(); }},
    };
    return table;
}
