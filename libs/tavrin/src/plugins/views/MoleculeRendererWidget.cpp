#include "plugins/views/MoleculeRendererWidget.h"

#include "commands/GuiHelper.h"
#include "plugins/views/UnselectedInstancesRenderingStyle.h"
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

bool MoleculeRendererWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key);
}

// The style box takes every style value the renderer reads: the form shows it by its item text.
CommandValueKind MoleculeRendererWidget::valueKind(const QString& verb, const QString& key)
{
    if (verb == QLatin1String("set") && key == QLatin1String("style"))
        return styleValueKind();
    return GuiHelper::controlKind(this, verb, key);
}

// The form's controls hold every setting.
QStringList MoleculeRendererWidget::settingKeys()
{
    return GuiHelper::settingKeys(this);
}

QVariant MoleculeRendererWidget::processCommand(const Command& command)
{
    QVariant answer;
    guiHelper->answerFormCommand(this, this, withStyleAsItemText(command), answer);
    return answer;
}

// The combo box shows the style that the renderer reads from the same value.
Command MoleculeRendererWidget::withStyleAsItemText(const Command& command)
{
    if (command.command != "set" || !command.args.contains(QStringLiteral("style"))
        || (!command.receiver.isEmpty() && command.receiver != QLatin1String("moleculerenderer")))
        return command;
    Command translated = command;
    translated.args[QStringLiteral("style")] = styleItemText(styleFromValue(command.args.value("style")));
    return translated;
}

void MoleculeRendererWidget::updateStatuses(QMap<QString, QVariant> statuses)
{
    guiHelper->syncGui(this, statuses);
}
