/*
 * Connects the visibility panel's rows, one per protein type, to the selections manager and
 * answers the command vocabulary addressed to "selections". setProteinTypes builds the rows and
 * keys them by type id in rows. The rows' colour and visibility signals go straight to the
 * selections manager once setSelectionsManager has given one. The set, get, list and action
 * commands either go through the GuiHelper binder or become tri-state calls of updateVisibility.
 * handOverMasks then passes the resulting masks on: one call for a single row, or one batched call
 * for several.
 */
#include "panels/VisibilityWidget.h"

#include "commands/GuiHelper.h"
#include "modeling/SceneRuleElement.h"
#include "panels/ProteinTypeVisibilityWidget.h"
#include "selection/SelectionsManager.h"
#include "ui_VisibilityWidget.h"

#include <QDebug>
#include <array>

namespace {
// The name processCommand answers to; a command with an empty receiver is taken as addressed here
// too.
const QString receiverName = QStringLiteral("selections");
// Tri-state value that leaves a side as the row already has it, while 1 ticks the side and 0
// clears it.
constexpr int keepSide = -1;
// A key's index in this list is its argument position in the six-side updateVisibility, so the
// order x+, x-, y+, y-, z+, z- must stay.
const QStringList sideKeys = {"xPosVisible", "xNegVisible", "yPosVisible", "yNegVisible", "zPosVisible", "zNegVisible"};
}

VisibilityWidget::VisibilityWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VisibilityWidget)
    , binder(new GuiHelper)
{
    ui->setupUi(this);
    binder->bindGui(this, this, {ui->useCustomColors}, {});
    // Commands the binder raises for the bound controls leave this widget as its own sendCommand,
    // through forwardCommand.
    connect(binder, &GuiHelper::sendCommand, this, &VisibilityWidget::forwardCommand);
    // Toggling the box sends a set of useCustomColors to the molecule renderer rather than to the
    // selections.
    connect(ui->useCustomColors, &QCheckBox::toggled, this, &VisibilityWidget::sendUseCustomColors);
}

VisibilityWidget::~VisibilityWidget()
{
    delete binder;
    delete ui;
}

void VisibilityWidget::setSelectionsManager(SelectionsManager* manager)
{
    selectionsManager = manager;
}

QString VisibilityWidget::getName()
{
    return receiverName;
}

void VisibilityWidget::setProteinTypes(QList<SceneRuleElement*> types)
{
    // Lets the scroll area resize its inner widget, so the list grows with the rows added below.
    ui->scrollArea->setWidgetResizable(true);
    for (SceneRuleElement* type : types) {
        // A null type cannot give a row its id, so it is warned about and skipped.
        if (!type) {
            qWarning() << "VisibilityWidget: a protein type without a reference element gets no row";
            continue;
        }
        auto* row = new ProteinTypeVisibilityWidget(this);
        row->setType(type);
        // Keyed by type id; a second type with the same id replaces the map entry, although both
        // rows stay in the layout.
        rows.insert(type->getId(), row);
        // The lambdas test selectionsManager when the signal fires, so rows made before
        // setSelectionsManager start forwarding once it is set and are silent before.
        connect(row, &ProteinTypeVisibilityWidget::proteinTypeColorChanged, this, [this](int typeId, QVector4D color) {
            if (selectionsManager)
                selectionsManager->setCustomColor(typeId, color);
        });
        connect(row, &ProteinTypeVisibilityWidget::visibilityChanged, this, [this](int typeId, int mask, bool inverse) {
            if (selectionsManager)
                selectionsManager->setTypeVisibility(typeId, mask, inverse);
        });
        ui->typesLayout->addWidget(row);
    }
}

void VisibilityWidget::setCustomColors(QMap<int, QVector4D> colors)
{
    // Colours for type ids that have no row are ignored.
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        if (ProteinTypeVisibilityWidget* row = rows.value(it.key(), nullptr))
            row->setColor(it.value());
}

void VisibilityWidget::updateVisibility(int typeId, int mask)
{
    // Every touched row gets the same mask, e.g. updateVisibility(-1, 63) ticks all six sides in
    // every row and hands 63 per type to the manager.
    QMap<int, int> masks;
    // rowKeys gives every key in ascending order for -1, and nothing for an unknown id, which then
    // hands nothing over.
    for (int key : rowKeys(typeId)) {
        rows.value(key)->setVisibility(mask);
        masks.insert(key, mask);
    }
    handOverMasks(masks);
}

void VisibilityWidget::updateVisibility(int typeId, int xPos, int xNeg, int yPos, int yNeg, int zPos, int zNeg)
{
    QMap<int, int> masks;
    for (int key : rowKeys(typeId)) {
        rows.value(key)->setVisibility(xPos, xNeg, yPos, yNeg, zPos, zNeg);
        // The mask is read back from the row after the tri-state update, because kept sides come
        // from the row's own state and not from the arguments.
        masks.insert(key, rows.value(key)->getVisibility());
    }
    handOverMasks(masks);
}

QStringList VisibilityWidget::extraVerbs()
{
    return {QStringLiteral("useCustomColors")};
}

bool VisibilityWidget::acceptsKey(const QString& verb, const QString& key)
{
    // The keys of the bound controls are accepted, plus the six side keys for set and get, even
    // where no control carries them.
    return GuiHelper::namesControl(this, verb, key)
        || ((verb == QLatin1String("set") || verb == QLatin1String("get")) && sideKeys.contains(key));
}

QStringList VisibilityWidget::settingKeys()
{
    QStringList keys = GuiHelper::settingKeys(this);
    // A side key is appended only when the binder does not list it already, so none appears twice.
    for (const QString& side : sideKeys)
        if (!keys.contains(side))
            keys << side;
    return keys;
}

// A side is a switch, also the sides no row has a box for; a row's colour button takes a colour.
CommandValueKind VisibilityWidget::valueKind(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") && sideKeys.contains(key))
        return CommandValueKind::toggle();
    return GuiHelper::controlKind(this, verb, key);
}

QVariant VisibilityWidget::processCommand(const Command& command)
{
    // useCustomColors is handled before the receiver test, so it updates the check box whatever
    // the command is addressed to.
    if (command.command == QLatin1String("useCustomColors")) {
        binder->syncGui(this, command.args);
        return QVariant();
    }
    const bool forUs = command.receiver.isEmpty() || command.receiver == receiverName;
    // list is answered only when the command is addressed here.
    if (command.command == QLatin1String("list") && forUs)
        return QVariant(QStringList(binder->listCommands(this, this)));
    if (!forUs)
        return QVariant();
    if (command.command == QLatin1String("get"))
        return answerGet(command.args);
    if (command.command == QLatin1String("set")) {
        // The binder updates the bound controls first. Each argument that names a side is then
        // applied on its own, so a set of three sides makes three passes over every row.
        binder->syncGui(this, command.args);
        for (auto it = command.args.cbegin(); it != command.args.cend(); ++it)
            applySetKey(it.key(), it.value().toBool());
        return QVariant();
    }
    if (command.command == QLatin1String("action")) {
        // Other keys are ignored. With both allVisible and noneVisible present, the map's key
        // order applies allVisible first, so noneVisible wins.
        for (auto it = command.args.cbegin(); it != command.args.cend(); ++it) {
            if (it.key() == QLatin1String("allVisible"))
                updateVisibility(-1, 63);
            else if (it.key() == QLatin1String("noneVisible"))
                updateVisibility(-1, 0);
        }
    }
    return QVariant();
}

void VisibilityWidget::forwardCommand(const Command& command)
{
    emit sendCommand(command);
}

void VisibilityWidget::sendUseCustomColors(bool on)
{
    // This widget is the sender and moleculerenderer the receiver, so the renderer, not the
    // selections, switches custom colours.
    emit sendCommand(Command(static_cast<ICommand*>(this), QStringLiteral("set"), QStringLiteral("moleculerenderer"),
                             QStringLiteral("useCustomColors"), on));
}

// One key per side, in the order updateVisibility takes the sides.
void VisibilityWidget::applySetKey(const QString& key, bool value)
{
    // Keys that are not sides return here. E.g. setting yNegVisible to false gives sides
    // {-1,-1,-1,0,-1,-1}, which clears y- in every row and keeps the rest.
    const int changed = sideKeys.indexOf(key);
    if (changed < 0)
        return;
    std::array<int, 6> sides;
    sides.fill(keepSide);
    sides[size_t(changed)] = value ? 1 : 0;
    updateVisibility(-1, sides[0], sides[1], sides[2], sides[3], sides[4], sides[5]);
}

// The header switches answer for their sides. The rows have no switch for the y sides, which
// therefore never hide anything: those answer true.
QVariant VisibilityWidget::answerGet(const QMap<QString, QVariant>& keys)
{
    // A null answer means no bound control took any of the keys.
    const QVariant answer = binder->getValueFromGui(this, keys);
    if (!answer.isNull())
        return answer;
    // Only reached when the binder had no answer; the first side key found answers true.
    for (auto key = keys.constBegin(); key != keys.constEnd(); ++key)
        if (sideKeys.contains(key.key()))
            return true;
    return QVariant();
}

QList<int> VisibilityWidget::rowKeys(int typeId) const
{
    if (typeId == -1)
        return rows.keys();
    if (rows.contains(typeId))
        return {typeId};
    return {};
}

void VisibilityWidget::handOverMasks(const QMap<int, int>& masks)
{
    // Nothing is handed over without a manager or without a touched row.
    if (!selectionsManager || masks.isEmpty())
        return;
    if (masks.size() == 1) {
        const int key = masks.firstKey();
        // A single row goes as one call, carrying that row's inverse flag.
        selectionsManager->setTypeVisibility(key, masks.first(), rows.value(key)->isInverse());
        return;
    }
    // Every row at once: one pass over the instances and one upload instead of one per type.
    QMap<int, bool> inverts;
    // Every touched row's inverse flag goes with its mask, keyed by the same type id.
    for (auto it = masks.cbegin(); it != masks.cend(); ++it)
        inverts.insert(it.key(), rows.value(it.key())->isInverse());
    selectionsManager->setTypesVisibility(masks, inverts);
}
