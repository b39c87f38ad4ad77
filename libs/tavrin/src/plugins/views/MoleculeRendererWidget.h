#pragma once

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QMap>
#include <QVariant>
#include <QWidget>

class GuiHelper;

namespace Ui {
class MoleculeRendererWidget;
}

// Settings form of the molecule renderer. It answers to the renderer's receiver name, so every
// "set" addressed to the renderer also reaches the form, which shows the values without sending
// them again; the renderer pushes its status values in through updateStatuses.
class MoleculeRendererWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit MoleculeRendererWidget(QWidget* parent = nullptr);
    ~MoleculeRendererWidget() override;

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    void updateStatuses(QMap<QString, QVariant> statuses);

signals:
    QVariant sendCommand(const Command& command) override;

private:
    static Command withStyleAsItemText(const Command& command);

    Ui::MoleculeRendererWidget* ui;
    GuiHelper* guiHelper;
};
