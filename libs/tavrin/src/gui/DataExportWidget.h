#pragma once

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class GuiHelper;
class Tavrin;

namespace Ui {
class DataExportWidget;
}

// A form for exporting volume data, driven as the command receiver "export": its buttons send
// commands, and the work is done when the dispatcher hands them back to processCommand. The
// action "exportData" announces a target path through exportDataSig; "exportMRCHeader" writes the
// header of the MRC file "source" as text into the file "target".
class DataExportWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    DataExportWidget(Tavrin* core, QWidget* parent = nullptr);
    ~DataExportWidget() override;

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

signals:
    QVariant sendCommand(const Command& commnad) override;
    void exportDataSig(QString path);

private:
    void performActions(const QMap<QString, QVariant>& args);
    using Action = void (*)(DataExportWidget&, const QVariant& value, const QMap<QString, QVariant>& args);
    static const QHash<QString, Action>& actions();
    void exportMRCHeader(const QString& source, const QString& target);
    QString readMRCHeader(const QString& source);
    void exportDataClicked();
    void exportMRCHeaderClicked();

    Ui::DataExportWidget* ui;
    GuiHelper* guiHelper;
    Tavrin* core;
};
