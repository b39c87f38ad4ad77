#pragma once

#include "commands/Command.h"
#include "commands/CommandValueKind.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

class ICommand;
class QGroupBox;
class QWidget;

// Ties a form to the command system by the object names of its controls: a user change of a
// control sends "set" (push buttons "action") with the control's name as key; "set" commands are
// written back with syncGui without sending again, "get" reads with getValueFromGui (in the form
// "set" takes) and "list" describes the controls with listCommands. Also the dialogs and colour
// helpers forms use.
class GuiHelper : public QObject
{
    Q_OBJECT
public:
    GuiHelper();

    void bindGui(ICommand* target, QWidget* root, QSet<QWidget*> excludedWidgets, QSet<QString> excludedNames);
    void send(const Command& command);
    void syncGui(QWidget* root, QMap<QString, QVariant> values);
    QVariant getValueFromGui(QWidget* root, QMap<QString, QVariant> keys);
    QList<QString> listCommands(ICommand* target, QWidget* root);
    // The keys of the form's settings, which "set" writes with syncGui and "get" reads back with
    // getValueFromGui in the same form: the names of spin boxes, sliders, check boxes, radio
    // buttons, combo boxes and colour buttons (push buttons whose name holds "Color"), and the
    // key of each radio group. Labels, other buttons and containers hold no setting.
    static QStringList settingKeys(QWidget* root);
    // Whether the key names a control of the form under the verb, as bindGui sends it: a push
    // button for "action", a setting (settingKeys) for the other verbs.
    static bool namesControl(QWidget* root, const QString& verb, const QString& key);
    // The kind of value the control that the key names takes back through syncGui: a switch for
    // check boxes and radio buttons, a whole number in the control's range for spin boxes and
    // sliders, a number for double spin boxes, the item texts of a combo box, the button names of
    // a radio group, a colour for a colour button; any text for the rest and for "action".
    static CommandValueKind controlKind(QWidget* root, const QString& verb, const QString& key);
    // A colour as a colour button shows it and "get" answers it: "#rrggbb", or "#aarrggbb" when
    // it is not opaque, so that a translucent colour typed back keeps its alpha.
    static QString colorName(const QColor& color);
    // Answers "list" (also when no receiver is named), "get" and "set" for the form of target; a
    // command for another receiver is answered with an empty QVariant. False when the command is
    // for target but none of these three, so that target handles it itself.
    bool answerFormCommand(ICommand* target, QWidget* root, const Command& command, QVariant& answer);

    QString chooseFileDialog(QWidget* parent, const QString& caption, const QString& filter);
    bool confirmation(QWidget* parent, QString text, const QString& informativeText, const QString& title);
    QString selectDirForSaving();
    QString selectFileForReading(const QString& nameFilter);
    QString selectFileForWriting(const QString& nameFilter);
    // The save dialogs with a default suffix ("txt" for ".txt"): a name typed without an extension
    // gets it before the dialog asks whether to replace an existing file, so the question is about
    // the file that is written, also in a folder whose name has a dot (where Qt itself adds none).
    QString chooseFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                             const QString& defaultSuffix);
    QString selectFileForWriting(const QString& nameFilter, const QString& defaultSuffix);

    static void setBackgroundColor(QWidget* widget, const QString& color);
    static QColor parseBackgroundColor(const QString& styleSheet);
    static QColor parseColor(const QString& name);

signals:
    QVariant sendCommand(const Command& commnad);

private:
    void bindControl(ICommand* target, QWidget* root, QObject* child);
    void sendFor(ICommand* target, const QString& verb, const QString& key, const QVariant& value);
    void syncControl(QWidget* root, const QString& name, const QVariant& value, const QMap<QString, QVariant>& values);
    static bool isContainer(const QObject* object);
    static bool isColorButton(const QWidget* control, const QString& key);
    static QString radioGroupKey(const QGroupBox* group);
    static QVariant checkedButtonName(QGroupBox* group);

    bool syncing = false;
};
