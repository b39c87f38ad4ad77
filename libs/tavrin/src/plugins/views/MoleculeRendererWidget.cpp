#include "plugins/views/MoleculeRendererWidget.h"

#include "commands/GuiHelper.h"
#include "ui_MoleculeRendererWidget.h"

#include <QSet>

MoleculeRendererWidget::MoleculeRendererWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::MoleculeRendererWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    // The widget is the helper's Qt parent, so the binding goes with the form.
    guiHelper->setParent(this);
    guiHelper->bindGui(this, this, QSet<QWidget*>(), QSet<QString>());
    connect(
        guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { return emit sendCommand(command); },
        Qt::DirectConnection);
    ui->style->addItems({"Don't Render", "Ghosting", "Contours"});
}

MoleculeRendererWidget::~MoleculeRendererWidget()
{
    delete ui;
}

QString MoleculeRendererWidget::getName()
{
    return QStringLiteral("moleculerenderer");
}

QVariant MoleculeRendererWidget::processCommand(const Command& command)
{
    const bool addressedHere = command.receiver.isEmpty() || command.receiver == getName();
    if (command.command == "list" && addressedHere)
        return QVariant(QStringList(guiHelper->listCommands(this, this)));
    if (!addressedHere)
        return QVariant();
    if (command.command == "get")
        return guiHelper->getValueFromGui(this, command.args);
    if (command.command == "set")
        guiHelper->syncGui(this, command.args);
    return QVariant();
}

void MoleculeRendererWidget::updateStatuses(QMap<QString, QVariant> statuses)
{
    guiHelper->syncGui(this, statuses);
}
