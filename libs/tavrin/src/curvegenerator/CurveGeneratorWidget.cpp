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

// The value is read back from the control, so the generator gets it clamped to the control's
// range and rounded to its decimals.
void CurveGeneratorWidget::applySetting(const QString& key)
{
    if (!curveGenerator) {
        qWarning().noquote() << "curvegenerator: no curve generator for the setting" << key;
        return;
    }
    if (key == "seed")
        curveGenerator->setSeed(ui->seed->value());
    else if (key == "midpointDisplacement")
        curveGenerator->setMidpointDistance(float(ui->midpointDisplacement->value()));
    else if (key == "midpointRoughness")
        curveGenerator->setRoughness(float(ui->midpointRoughness->value()));
    else if (key == "numPointsInterpolation1")
        curveGenerator->setNumPointsInsertedA(ui->numPointsInterpolation1->value());
    else if (key == "numPointsInterpolation2")
        curveGenerator->setNumPointsInsertedB(ui->numPointsInterpolation2->value());
}

void CurveGeneratorWidget::runAction(const QString& key)
{
    if (!curveGenerator) {
        qWarning().noquote() << "curvegenerator: no curve generator for the action" << key;
        return;
    }
    if (key == "generateRnaAll")
        curveGenerator->generateAllHandler();
    else if (key == "generateRnaBackbone")
        curveGenerator->generateRBABackboneHandler();
    else if (key == "interpolateBackbone")
        curveGenerator->interpolatBackboneHandler();
    else if (key == "midpointDisplacement")
        curveGenerator->midpointDisplacementHandler();
    else if (key == "interpolateDisplacedPoints")
        curveGenerator->interpolateDisplacedPointsHandler();
}
