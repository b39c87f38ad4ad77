// Sections:
//   - construction and set-up
//   - position and rotation display
//   - commands received
//   - controls wired by hand
//   - the element tree

#include "panels/SelectionsWidget.h"

#include "ui_SelectionsWidget.h"

#include "commands/GuiHelper.h"
#include "gui/ElidedGroupBoxTitle.h"
#include "gui/FlowLayout.h"
#include "gui/ScrollAreaWidthFit.h"
#include "modeling/DisplayUnits.h"
#include "modeling/SceneRuleElement.h"
#include "modeling/surface/MolecularGrid.h"
#include "panels/SceneRuleElementItem.h"
#include "panels/SceneRuleElementsModel.h"
#include "panels/WheelNeedsFocus.h"
#include "selection/SelectionsManager.h"

#include <QBoxLayout>
#include <QDebug>
#include <QGroupBox>
#include <QPushButton>
#include <algorithm>
#include <QSet>

namespace {

const QString receiverName = QStringLiteral("selections");
const QString allReceivers;
const QString modelingReceiver = QStringLiteral("modeling");
const int transformFieldMinimumWidth = 64;
const int axisButtonMinimumWidth = 48;

// Shows the vector in the three boxes, unless the user is typing in one of them.
void showInBoxes(QDoubleSpinBox* x, QDoubleSpinBox* y, QDoubleSpinBox* z, QVector3D value)
{
    if (x->hasFocus() || y->hasFocus() || z->hasFocus())
        return;
    x->setValue(double(value.x()));
    y->setValue(double(value.y()));
    z->setValue(double(value.z()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and set-up

SelectionsWidget::SelectionsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SelectionsWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    // The helper has no Qt parent of its own; this panel keeps it alive and ends it.
    guiHelper->setParent(this);
    // These controls send commands of another shape, receiver or condition: wired by hand below.
    const QSet<QWidget*> ownControls{ui->posX,        ui->posY,     ui->posZ,
                                     ui->rotX,        ui->rotY,     ui->rotZ,
                                     ui->scaleX,      ui->scaleY,   ui->scaleZ,
                                     ui->typeIdSpin,  ui->selectTypeIdAction, ui->removeSelectedAction,
                                     ui->testSurface, ui->probeSize, ui->subdivision,
                                     ui->clearSceneAction};
    guiHelper->bindGui(this, this, ownControls, {});
    connect(guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { emit sendCommand(command); });
    connectOwnControls();
    ui->hierarchy->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->testsGroup->show();
    ui->scaleX->setEnabled(false);
    ui->scaleY->setEnabled(false);
    ui->scaleZ->setEnabled(false);
    // Scrolling the panel must not move the selection through a position box under the pointer.
    WheelNeedsFocus::applyTo(this);
    fitNarrowDocks();
}

// Each row of the manual grid becomes a label followed by its three fields, which go below the
// label when the panel is narrow; the labels share one width so that the fields line up.
void SelectionsWidget::wrapManualRows()
{
    const QList<QList<QWidget*>> rows = {{ui->positionLabel, ui->posX, ui->posY, ui->posZ},
                                         {ui->rotationLabel, ui->rotX, ui->rotY, ui->rotZ},
                                         {ui->scaleLabel, ui->scaleX, ui->scaleY, ui->scaleZ},
                                         {ui->resetPositionAction, ui->resetRotationAction}};
    QGroupBox* group = ui->manualGroup;
    const QMargins margins = ui->manualLayout->contentsMargins();
    delete ui->manualLayout;
    ui->manualLayout = nullptr;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(margins);
    int labelWidth = 0;
    for (int row = 0; row < 3; ++row)
        labelWidth = std::max(labelWidth, rows[row].first()->sizeHint().width());
    for (int row = 0; row < 3; ++row) {
        auto* line = new QWidget(group);
        auto* flow = new FlowLayout(line);
        flow->setContentsMargins(QMargins());
        rows[row].first()->setMinimumWidth(labelWidth);
        flow->addWidget(rows[row].first());
        auto* fields = new QWidget(line);
        auto* fieldRow = new QHBoxLayout(fields);
        fieldRow->setContentsMargins(QMargins());
        for (int index = 1; index < rows[row].size(); ++index) {
            // Room for values such as "-12.5000"; the largest ones scroll inside their field.
            rows[row][index]->setMinimumWidth(transformFieldMinimumWidth);
            fieldRow->addWidget(rows[row][index]);
        }
        flow->addWidget(fields);
        column->addWidget(line);
    }
    auto* resets = new QWidget(group);
    auto* resetFlow = new FlowLayout(resets);
    resetFlow->setContentsMargins(QMargins());
    for (QWidget* button : rows.last())
        resetFlow->addWidget(button);
    column->addWidget(resets);
}

void SelectionsWidget::fitNarrowDocks()
{
    for (QWidget* row : std::initializer_list<QWidget*>{ui->settingsGroup, ui->selectionActionsGroup,
                                                        ui->transformGroup, ui->coordinatesGroup, ui->measurement})
        FlowLayout::replaceBoxLayout(row);
    wrapManualRows();
    // The style gives every button with a text at least 80 pixels; "X" or "z-" needs far less.
    for (QPushButton* button : {ui->alignXAction, ui->alignYAction, ui->alignZAction, ui->normPosXAction,
                                ui->normPosYAction, ui->normPosZAction, ui->normNegXAction, ui->normNegYAction,
                                ui->normNegZAction})
        button->setMinimumWidth(axisButtonMinimumWidth);
    ElidedGroupBoxTitle::installBelow(this);
    ScrollAreaWidthFit::install(ui->scrollArea);
}

SelectionsWidget::~SelectionsWidget()
{
    delete ui;
}

void SelectionsWidget::setSelectionsManager(SelectionsManager* manager)
{
    selectionsManager = manager;
}

void SelectionsWidget::setClearSceneGuard(std::function<bool()> guard)
{
    clearSceneGuard = std::move(guard);
}

void SelectionsWidget::setModel(SceneRuleElementsModel* model)
{
    elementModel = model;
    ui->hierarchy->setModel(model);
    if (!model)
        return;
    model->setView(ui->hierarchy);
    connect(ui->hierarchy->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SelectionsWidget::treeSelectionChanged);
}

// ---------------------------------------------------------------------------------------------
// Position and rotation display

void SelectionsWidget::setPosition(QVector3D position)
{
    showInBoxes(ui->posX, ui->posY, ui->posZ, toDisplayUnits(position));
}

void SelectionsWidget::setRotation(QVector3D rotation)
{
    showInBoxes(ui->rotX, ui->rotY, ui->rotZ, rotation);
}

void SelectionsWidget::setScale(QVector3D scale)
{
    showInBoxes(ui->scaleX, ui->scaleY, ui->scaleZ, scale);
}

QString SelectionsWidget::vectorToText(QVector3D vector)
{
    return QStringLiteral("x=%1;y=%2;z=%3")
        .arg(QString::number(vector.x(), 'g', 6))
        .arg(QString::number(vector.y(), 'g', 6))
        .arg(QString::number(vector.z(), 'g', 6));
}

// ---------------------------------------------------------------------------------------------
// Commands received

QString SelectionsWidget::getName()
{
    return receiverName;
}

// "position" and "rotation" are the selection manager's: the rotation text would otherwise be
// read as a switch for the radio button of the same name, and "get" answered with one.
bool SelectionsWidget::acceptsKey(const QString& verb, const QString& key)
{
    return !isPoseKey(verb, key) && GuiHelper::namesControl(this, verb, key);
}

QStringList SelectionsWidget::settingKeys()
{
    QStringList keys = GuiHelper::settingKeys(this);
    keys.removeAll(QStringLiteral("position"));
    keys.removeAll(QStringLiteral("rotation"));
    return keys;
}

CommandValueKind SelectionsWidget::valueKind(const QString& verb, const QString& key)
{
    return GuiHelper::controlKind(this, verb, key);
}

bool SelectionsWidget::isPoseKey(const QString& verb, const QString& key)
{
    return (verb == QLatin1String("set") || verb == QLatin1String("get"))
        && (key == QLatin1String("position") || key == QLatin1String("rotation"));
}

// The panel only mirrors: "set" writes into the form without sending, the selection manager acts.
// The pose fields show what setPosition and setRotation hand over; a pose sent by the fields
// themselves must not check the "Rotation" radio button, whose name the key shares.
QVariant SelectionsWidget::processCommand(const Command& command)
{
    if (command.command == "list" && (command.receiver.isEmpty() || command.receiver == receiverName))
        return QVariant(QStringList(guiHelper->listCommands(this, this)));
    if (!command.receiver.isEmpty() && command.receiver != receiverName)
        return QVariant();
    QMap<QString, QVariant> values = command.args;
    values.remove(QStringLiteral("position"));
    values.remove(QStringLiteral("rotation"));
    if (command.command == "get")
        return answerGet(values);
    if (command.command == "set")
        guiHelper->syncGui(ui->widget, values);
    return QVariant();
}

// While proteins are selected the transparency is theirs, which the slider does not follow when
// another selection is made or a visibility switch clears it: the selection manager answers it.
QVariant SelectionsWidget::answerGet(QMap<QString, QVariant> keys)
{
    const QString transparency = QStringLiteral("transparency");
    if (!keys.contains(transparency) || !selectsProteins())
        return guiHelper->getValueFromGui(this, keys);
    keys.remove(transparency);
    const QVariant answer = guiHelper->getValueFromGui(this, keys);
    if (!answer.isNull())
        return answer;
    return selectionsManager->processCommand(
        Command(static_cast<ICommand*>(this), "get", receiverName, transparency, QVariant()));
}

bool SelectionsWidget::selectsProteins() const
{
    if (!selectionsManager)
        return false;
    const QList<SceneRuleElement*>& selected = selectionsManager->getSelectedElements();
    return std::any_of(selected.begin(), selected.end(), [](const SceneRuleElement* element) {
        return element->getType() == SceneRuleElement::proteinInstanceType;
    });
}

// ---------------------------------------------------------------------------------------------
// Controls wired by hand

void SelectionsWidget::connectOwnControls()
{
    connectTransformFields();
    connectSurfaceControls();
    connect(ui->selectTypeIdAction, &QPushButton::pressed, this, &SelectionsWidget::selectTypeIdPressed);
    connect(ui->removeSelectedAction, &QPushButton::pressed, this, &SelectionsWidget::removeSelectedPressed);
    connect(ui->clearSceneAction, &QPushButton::clicked, this, &SelectionsWidget::clearScenePressed);
    connect(ui->hierarchy, &QTreeView::expanded, this, &SelectionsWidget::treeExpanded);
    connect(ui->hierarchy, &QTreeView::collapsed, this, &SelectionsWidget::treeCollapsed);
}

// A field sends only while it has focus itself, so values written by the program stay quiet.
void SelectionsWidget::connectTransformFields()
{
    const auto whileFocused = [this](QDoubleSpinBox* field, void (SelectionsWidget::*sender)()) {
        connect(field, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, field, sender] {
            if (field->hasFocus())
                (this->*sender)();
        });
    };
    for (QDoubleSpinBox* field : {ui->posX, ui->posY, ui->posZ})
        whileFocused(field, &SelectionsWidget::sendPosition);
    for (QDoubleSpinBox* field : {ui->rotX, ui->rotY, ui->rotZ})
        whileFocused(field, &SelectionsWidget::sendRotation);
    for (QDoubleSpinBox* field : {ui->scaleX, ui->scaleY, ui->scaleZ})
        whileFocused(field, &SelectionsWidget::sendScale);
}

// These send on every change, whatever its cause. The subdivision field sends when an edit is
// finished rather than on every keystroke, so typing 300 does not send 3 and 30 first.
void SelectionsWidget::connectSurfaceControls()
{
    // The field offers exactly what the surface grid accepts.
    ui->subdivision->setRange(MolecularGrid::minimumSubdivision, MolecularGrid::maximumSubdivision);
    connect(ui->subdivision, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { send(modelingReceiver, "action", "subdivision", value); });
    connect(ui->probeSize, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { send(modelingReceiver, "action", "probeSize", value); });
    connect(ui->testSurface, &QPushButton::pressed, this,
            [this] { send(modelingReceiver, "action", "surface", QString("")); });
}

void SelectionsWidget::send(const QString& receiver, const QString& verb, const QString& key, const QVariant& value)
{
    emit sendCommand(Command(static_cast<ICommand*>(this), verb, receiver, key, value));
}

void SelectionsWidget::sendPosition()
{
    const QVector3D position(float(ui->posX->value()), float(ui->posY->value()), float(ui->posZ->value()));
    send(receiverName, "set", "position", vectorToText(position));
}

void SelectionsWidget::sendRotation()
{
    const QVector3D rotation(float(ui->rotX->value()), float(ui->rotY->value()), float(ui->rotZ->value()));
    send(receiverName, "set", "rotation", vectorToText(rotation));
}

void SelectionsWidget::sendScale()
{
    const QVector3D scale(float(ui->scaleX->value()), float(ui->scaleY->value()), float(ui->scaleZ->value()));
    send(allReceivers, "set", "scale", QVariant::fromValue(scale));
}

void SelectionsWidget::removeSelectedPressed()
{
    if (guiHelper->confirmation(this, QString(), QString(), QString()))
        send(allReceivers, "action", "removeSelected", QVariant());
}

void SelectionsWidget::clearScenePressed()
{
    if (!clearSceneGuard || clearSceneGuard())
        send(receiverName, "action", "clearScene", QVariant());
}

void SelectionsWidget::selectTypeIdPressed()
{
    send(allReceivers, "action", "selectTypeId", ui->typeIdSpin->value());
}

// ---------------------------------------------------------------------------------------------
// The element tree

// Only a selection the user makes in the tree is sent; rows the element model selects on behalf
// of the selection manager arrive while the tree has no focus. The whole current selection is
// sent, so a Ctrl-click adds to the scene's selection instead of replacing it.
void SelectionsWidget::treeSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    if (!ui->hierarchy->hasFocus() || !elementModel)
        return;
    if (!selectionsManager) {
        qWarning() << "Selections panel: no selection manager for the tree's selection";
        return;
    }
    QList<SceneRuleElement*> elements;
    for (const QModelIndex& index : ui->hierarchy->selectionModel()->selectedRows()) {
        auto* item = dynamic_cast<SceneRuleElementItem*>(elementModel->itemFromIndex(index));
        if (item && item->getElement())
            elements.append(item->getElement());
    }
    send(receiverName, "action", "select", selectionsManager->getSelectionString(elements));
}

// The tree shows the rules engine's element model, so the panel asks that same model directly.
void SelectionsWidget::treeExpanded(const QModelIndex& index)
{
    if (!elementModel)
        return;
    if (auto* item = dynamic_cast<SceneRuleElementItem*>(elementModel->itemFromIndex(index)))
        elementModel->expandItem(item);
}

void SelectionsWidget::treeCollapsed(const QModelIndex& index)
{
    if (!elementModel)
        return;
    if (auto* item = dynamic_cast<SceneRuleElementItem*>(elementModel->itemFromIndex(index)))
        elementModel->collapseItem(item);
}
