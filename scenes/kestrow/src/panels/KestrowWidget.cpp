// Scene settings panel.
//   - construction and binding
//   - frame buffer viewer
//   - commands and the setting of each key
//   - background colour
#include "panels/KestrowWidget.h"

#include "ui_KestrowWidget.h"

#include "commands/GuiHelper.h"
#include "gui/FbosWidget.h"
#include "rules/RulesManager.h"

#include <QColorDialog>
#include <QDebug>

namespace {
// The range of the form's size boxes; the console reaches the setters directly, and sizes outside
// it make the layer's point and line drawing fail.
constexpr int minimumPixelSize = 1;
constexpr int maximumPixelSize = 30;

float clampedPixelSize(const QVariant& value)
{
    return qBound(float(minimumPixelSize), value.toFloat(), float(maximumPixelSize));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and binding

KestrowWidget::KestrowWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::KestrowWidget)
    , guiHelper(new GuiHelper())
    , colorPicker([](const QColor& initial, QWidget* dialogParent) {
        return QColorDialog::getColor(initial, dialogParent, QString(), QColorDialog::ColorDialogOptions());
    })
{
    ui->setupUi(this);
    guiHelper->bindGui(this, this, QSet<QWidget*>(), QSet<QString>());
    connect(guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { sendCommand(command); });
    connect(ui->backgroundColor, &QPushButton::clicked, this, &KestrowWidget::chooseBackgroundColor);
}

KestrowWidget::~KestrowWidget()
{
    delete ui;
    delete guiHelper;
}

void KestrowWidget::setColorPicker(ColorPicker picker)
{
    colorPicker = std::move(picker);
}

// ---------------------------------------------------------------------------------------------
// Frame buffer viewer

void KestrowWidget::createFbosWidget(Tavrin* core, QMap<QString, QString> fbos)
{
    if (fbosWidget)
        return;
    fbosWidget = new FbosWidget(core, fbos, this);
    const int belowSettings = ui->verticalLayout->indexOf(ui->settingsGroup) + 1;
    ui->verticalLayout->insertWidget(belowSettings, fbosWidget);
}

// ---------------------------------------------------------------------------------------------
// Commands

QString KestrowWidget::getName()
{
    return "kestrow";
}

QVariant KestrowWidget::processCommand(const Command& command)
{
    QVariant answer;
    // "list", "get" and commands for other receivers are answered there; "set" is first written
    // into the form there, without sending again.
    if (!guiHelper->answerFormCommand(this, this, command, answer))
        return QVariant();
    const bool addressedHere = command.receiver.isEmpty() || command.receiver == getName();
    if (addressedHere && command.command == "get" && answer.isNull())
        return answerLayerGet(command.args);
    if (!addressedHere || command.command != "set")
        return answer;
    for (auto argument = command.args.constBegin(); argument != command.args.constEnd(); ++argument)
        applySetting(argument.key(), argument.value());
    return QVariant();
}

// The console reaches keys the form has no control for ("showAllGizmos"), so the layer's table
// counts besides the controls.
bool KestrowWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key)
        || ((verb == QLatin1String("set") || verb == QLatin1String("get")) && layerSettings().contains(key));
}

QStringList KestrowWidget::settingKeys()
{
    QStringList keys = GuiHelper::settingKeys(this);
    for (const QString& key : layerSettings().keys())
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// The background colour is a colour button's; the form's controls name the kinds of the rest.
CommandValueKind KestrowWidget::valueKind(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") && layerSettings().contains(key))
        return layerSettings().value(key).kind;
    return GuiHelper::controlKind(this, verb, key);
}

// The "set" keys that write a drawing flag of the rules manager's layer, with the kind of value
// each takes.
const QMap<QString, KestrowWidget::LayerSetting>& KestrowWidget::layerSettings()
{
    using R = RulesManager;
    static const CommandValueKind toggle = CommandValueKind::toggle();
    static const CommandValueKind pixelSize = CommandValueKind::wholeNumber(minimumPixelSize, maximumPixelSize);
    static const QMap<QString, LayerSetting> table{
        {"pointsSize", {pixelSize, [](R* rules, const QVariant& v) { rules->setPointsSize(clampedPixelSize(v)); }}},
        {"linesWidth", {pixelSize, [](R* rules, const QVariant& v) { rules->setLinesWidth(clampedPixelSize(v)); }}},
        {"repplyOnMouse",
         {toggle, [](R* rules, const QVariant& v) { rules->setReapplyOnMouse(v.toBool()); },
          [](const R* rules) { return QVariant(rules->getReapplyOnMouse()); }}},
        // No drawing reads a gizmo setting of this name, and it must not switch on re-applying
        // rules while a model is dragged: the switch is only kept and the layer rebuilt.
        {"showAllGizmos",
         {toggle, [](R* rules, const QVariant& v) { rules->setShowAllGizmos(v.toBool()); },
          [](const R* rules) { return QVariant(rules->getShowAllGizmos()); }}},
        {"collisionDetection",
         {toggle, [](R* rules, const QVariant& v) { rules->setCollisionDetection(v.toBool()); }}},
        {"showInstanceBs",
         {toggle, [](R* rules, const QVariant& v) { rules->setShowInstanceBoundingSpheres(v.toBool()); }}},
        {"showTriangleBb",
         {toggle, [](R* rules, const QVariant& v) { rules->setShowTriangleBoundingBoxes(v.toBool()); }}},
        {"showNormals", {toggle, [](R* rules, const QVariant& v) { rules->setShowNormals(v.toBool()); }}},
        {"showSkeletons", {toggle, [](R* rules, const QVariant& v) { rules->setShowSkeletons(v.toBool()); }}},
        {"showCollisionStructure",
         {toggle, [](R* rules, const QVariant& v) { rules->setShowCollisionStructure(v.toBool()); }}},
        {"showClosestPointOnSkeleton",
         {toggle, [](R* rules, const QVariant& v) { rules->setShowClosestPointOnSkeleton(v.toBool()); }}},
        {"renderPoints", {toggle, [](R* rules, const QVariant& v) { rules->setRenderPoints(v.toBool()); }}},
        {"renderLines", {toggle, [](R* rules, const QVariant& v) { rules->setRenderLines(v.toBool()); }}},
        {"renderTriangle", {toggle, [](R* rules, const QVariant& v) { rules->setRenderTriangles(v.toBool()); }}},
        // The box says what to leave out; the layer's flag says what to use.
        {"ignoreDepth", {toggle, [](R* rules, const QVariant& v) { rules->setRenderDepth(!v.toBool()); }}},
        {"showGrid", {toggle, [](R* rules, const QVariant& v) { rules->setShowGrid(v.toBool()); }}},
    };
    return table;
}

QVariant KestrowWidget::answerLayerGet(const QMap<QString, QVariant>& keys) const
{
    if (!rulesManager)
        return QVariant();
    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
        if (const Getter read = layerSettings().value(key.key()).read)
            return read(rulesManager);
    return QVariant();
}

void KestrowWidget::applySetting(const QString& key, const QVariant& value)
{
    if (key == "backgroundColor") {
        emit backgroundColorChanged(colorToVector(GuiHelper::parseColor(value.toString())));
        return;
    }
    const Setter setter = layerSettings().value(key).apply;
    if (!setter)
        return;
    if (!rulesManager) {
        qWarning() << "Scene setting" << key << "ignored: the panel has no rules manager";
        return;
    }
    setter(rulesManager, value);
}

// ---------------------------------------------------------------------------------------------
// Background colour

// Runs after the binding has sent its "action" for the button, which processCommand ignores.
void KestrowWidget::chooseBackgroundColor()
{
    const QColor initial = GuiHelper::parseBackgroundColor(ui->backgroundColor->styleSheet());
    const QColor chosen = colorPicker(initial, this);
    if (!chosen.isValid())
        return;
    const QString name = chosen.name();
    GuiHelper::setBackgroundColor(ui->backgroundColor, name);
    sendCommand(Command(this, "set", getName(), "backgroundColor", name));
}

QVector4D KestrowWidget::colorToVector(const QColor& color)
{
    return QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF()));
}
