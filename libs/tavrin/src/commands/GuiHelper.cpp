// Form binding.
//   - bindGui: controls to commands
//   - syncGui, getValueFromGui, listCommands, answerFormCommand: commands to controls
//   - dialogs and colour helpers
#include "commands/GuiHelper.h"

#include "commands/ICommand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

// Has no QObject parent, so no parent object deletes it and its owner controls its lifetime.
GuiHelper::GuiHelper()
    : QObject(nullptr)
{
}

// ---------------------------------------------------------------------------------------------
// Binding

// Group boxes, scroll areas and plain QWidget containers are entered; other containers
// (frames, tab widgets, stacked widgets) are not.
bool GuiHelper::isContainer(const QObject* object)
{
    // Comparing the class name matches only widgets whose most derived class is exactly QWidget,
    // so subclasses such as QFrame fail here even though they are widgets.
    return qobject_cast<const QGroupBox*>(object) || qobject_cast<const QScrollArea*>(object)
        || qstrcmp(object->metaObject()->className(), "QWidget") == 0;
}

// Both exclusion sets are taken by value, so each recursive call works on its own copy: names seen
// before a container is entered are skipped inside it, but names first met inside it are forgotten
// on return and do not block later siblings at this level.
void GuiHelper::bindGui(ICommand* target, QWidget* root, QSet<QWidget*> excludedWidgets, QSet<QString> excludedNames)
{
    // Only direct children are visited here; deeper controls are reached through the recursion
    // into containers below.
    for (QObject* child : root->children()) {
        QWidget* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget && excludedWidgets.contains(childWidget))
            continue;
        // Only the first child of a name is bound; later namesakes (and unnamed ones) are skipped.
        if (excludedNames.contains(child->objectName()))
            continue;
        // The name is recorded after the check, so the first child with a given name is bound. The
        // empty name is recorded too, which is how later unnamed children at this level and below
        // are skipped.
        excludedNames.insert(child->objectName());

        // The child is bound before it is entered, so a container is offered to bindControl as
        // well; a group box or plain widget matches none of its cases and gets no connection.
        bindControl(target, root, child);
        if (childWidget && isContainer(child))
            bindGui(target, childWidget, excludedWidgets, excludedNames);
    }
}

// Spin boxes and sliders send only while they have the focus, so values set by code stay quiet.
void GuiHelper::bindControl(ICommand* target, QWidget* root, QObject* child)
{
    // Each lambda captures the name, key and control by value; the target pointer is stored, so
    // the target must outlive the control's signals.
    const QString name = child->objectName();
    if (auto* button = qobject_cast<QPushButton*>(child)) {
        // Removes "action" in any letter case wherever it occurs, so a button named "resetAction"
        // sends the key "reset".
        const QString key = QString(name).remove("action", Qt::CaseInsensitive);
        connect(button, &QPushButton::clicked, this, [=] { sendFor(target, "action", key, QVariant()); });
    } else if (auto* spinBox = qobject_cast<QSpinBox*>(child)) {
        // Selects the int overload of valueChanged. The value is sent as a double, so integer and
        // decimal spin boxes send the same type.
        connect(spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [=](int value) {
            if (spinBox->hasFocus())
                sendFor(target, "set", name, double(value));
        });
    } else if (auto* doubleSpinBox = qobject_cast<QDoubleSpinBox*>(child)) {
        connect(doubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [=](double value) {
            if (doubleSpinBox->hasFocus())
                sendFor(target, "set", name, value);
        });
    } else if (auto* slider = qobject_cast<QSlider*>(child)) {
        // Unlike the spin box, the slider value is sent as an int.
        connect(slider, &QSlider::valueChanged, this, [=](int value) {
            if (slider->hasFocus())
                sendFor(target, "set", name, value);
        });
    } else if (auto* checkBox = qobject_cast<QCheckBox*>(child)) {
        // Check boxes send without a focus test, so a partially checked state is sent as false,
        // and only Qt::Checked is sent as true.
        connect(checkBox, &QCheckBox::stateChanged, this,
                [=](int state) { sendFor(target, "set", name, state == Qt::Checked); });
    } else if (auto* radioButton = qobject_cast<QRadioButton*>(child)) {
        // The key comes from the parent's name with every "Group" removed: a button "high" inside
        // "qualityGroup" sends set quality=high.
        const QString key = root->objectName().remove("Group", Qt::CaseSensitive);
        // toggled fires for the button losing its check and for the one gaining it; sending only
        // on checked gives one command per change.
        connect(radioButton, &QRadioButton::toggled, this, [=](bool checked) {
            if (checked)
                sendFor(target, "set", key, name);
        });
    } else if (auto* comboBox = qobject_cast<QComboBox*>(child)) {
        // Combo boxes send the item text, not the index, and without a focus test; echoes of
        // programmatic changes are held back only by the syncing flag in send.
        connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [=](int index) { sendFor(target, "set", name, comboBox->itemText(index)); });
    }
}

// The receiver name is read at the moment of the change.
void GuiHelper::sendFor(ICommand* target, const QString& verb, const QString& key, const QVariant& value)
{
    // Commands from controls carry the same target as both the ICommand pointer and the receiver
    // name.
    send(Command(target, verb, target->getName(), key, value));
}

void GuiHelper::send(const Command& command)
{
    // While syncGui is setting controls, the signals those changes raise would otherwise come back
    // as fresh "set" commands.
    if (syncing)
        return;
    emit sendCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Commands to controls

void GuiHelper::syncGui(QWidget* root, QMap<QString, QVariant> values)
{
    // syncGui recurses through syncControl, so only the outermost call clears the flag; a nested
    // call returning must not re-enable sending while the outer loop still runs.
    const bool outermost = !syncing;
    syncing = true;
    for (auto entry = values.constBegin(); entry != values.constEnd(); ++entry) {
        // In a radio group the value names the button to select.
        const QString name = root->objectName() == entry.key() + "Group" ? entry.value().toString() : entry.key();
        // The value is looked up by the resolved name. For a radio value such as "high" this is
        // usually missing, giving an invalid QVariant, which the radio branch accepts because the
        // root's name contains "Group".
        syncControl(root, name, values.value(name), values);
    }
    if (outermost)
        syncing = false;
}

// Controls that already hold the value are not touched, so they emit nothing.
void GuiHelper::syncControl(QWidget* root, const QString& name, const QVariant& value,
                            const QMap<QString, QVariant>& values)
{
    // findChild searches recursively by default, so a control anywhere below the root is found by
    // its name.
    QWidget* control = root->findChild<QWidget*>(name);
    // A group found this way falls to the final branch, which calls syncGui with the group as root
    // and so takes the radio-group mapping above.
    if (!control)
        control = root->findChild<QWidget*>(name + "Group");

    if (!control) {
        // A colour button: the nested call on the button itself finds no child of its name.
        if (name.contains("Color", Qt::CaseSensitive) && qobject_cast<QPushButton*>(root)
            && root->objectName() == name)
            setBackgroundColor(root, colorName(parseColor(value.toString())));
    } else if (auto* spinBox = qobject_cast<QSpinBox*>(control)) {
        // The comparison also prevents a valueChanged signal when the value already matches.
        if (value.toInt() != spinBox->value())
            spinBox->setValue(value.toInt());
    } else if (auto* doubleSpinBox = qobject_cast<QDoubleSpinBox*>(control)) {
        if (value.toDouble() != doubleSpinBox->value())
            doubleSpinBox->setValue(value.toDouble());
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        if (value.toInt() != slider->value())
            slider->setValue(value.toInt());
    } else if (auto* comboBox = qobject_cast<QComboBox*>(control)) {
        // The item text first: the echo of a combo box of numbers carries its text, not its index.
        // The text it shows already (the empty text of a box without items too) changes nothing.
        const QString text = value.toString();
        if (comboBox->currentText() == text)
            return;
        // An exact, case-sensitive match: for items "10" and "20" the text "20" selects the second
        // item.
        const int itemWithText = comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        bool isIndex = false;
        // Only if no item has the text is it read as an index: in a box with items "low" and
        // "high", "1" selects "high".
        const int index = text.toInt(&isIndex, 10);
        if (itemWithText >= 0)
            comboBox->setCurrentIndex(itemWithText);
        else if (isIndex && index >= 0 && index < comboBox->count())
            comboBox->setCurrentIndex(index);
        else
            qWarning() << "No item" << text << "in" << name;
    } else if (auto* checkBox = qobject_cast<QCheckBox*>(control)) {
        // QVariant reads the strings "", "0" and "false" (any case) as false and other text as
        // true.
        if (checkBox->isChecked() != value.toBool())
            checkBox->setChecked(value.toBool());
    } else if (auto* radioButton = qobject_cast<QRadioButton*>(control)) {
        // Radio buttons are only ever checked here, never unchecked. Qt's exclusive group unchecks
        // the others. Inside a group any value checks the named button.
        if (!radioButton->isChecked() && (value.toBool() || root->objectName().contains("Group", Qt::CaseSensitive)))
            radioButton->setChecked(true);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // Numbers are shown with four significant digits: 3.14159 appears as "3.142".
        if (value.canConvert<float>())
            label->setText(QString::number(value.toFloat(), 'g', 4));
        else
            label->setText(value.toString());
    } else {
        // Any other widget is searched again with the whole map, so every key is tried once more
        // at each nesting level.
        syncGui(control, values);
    }
}

// Sliders, radio groups and colour buttons answer in the form their "set" takes, so that an
// answer typed back changes nothing.
QVariant GuiHelper::getValueFromGui(QWidget* root, QMap<QString, QVariant> keys)
{
    // The answer is for the first key, in map order, that resolves to a control or radio group.
    // Later keys are not answered.
    for (auto entry = keys.constBegin(); entry != keys.constEnd(); ++entry) {
        QWidget* control = root->findChild<QWidget*>(entry.key());
        if (!control) {
            // A radio group answers with the name of its checked button, the same value a "set"
            // takes for that key.
            if (auto* group = root->findChild<QGroupBox*>(entry.key() + "Group"))
                return checkedButtonName(group);
            continue;
        }
        // Spin box is tested before slider and the other types; each control matches only its own
        // cast.
        if (auto* spinBox = qobject_cast<QSpinBox*>(control))
            return spinBox->value();
        if (auto* slider = qobject_cast<QSlider*>(control))
            return slider->value();
        if (auto* doubleSpinBox = qobject_cast<QDoubleSpinBox*>(control))
            return doubleSpinBox->value();
        // A box without items shows no text: that is the empty text "set" takes, not no answer.
        if (auto* comboBox = qobject_cast<QComboBox*>(control))
            return comboBox->currentIndex() < 0 ? QStringLiteral("") : comboBox->currentText();
        if (auto* checkBox = qobject_cast<QCheckBox*>(control))
            return checkBox->isChecked();
        if (auto* radioButton = qobject_cast<QRadioButton*>(control))
            return radioButton->isChecked();
        // An unpainted button has no background-color and reads back as "#01010101", from the
        // QColor(1,1,1,1) that parseBackgroundColor returns.
        if (isColorButton(control, entry.key()))
            return colorName(parseBackgroundColor(control->styleSheet()));
        // Other widgets, including a group box named by the key itself, are searched below with
        // the same keys; the recursive result is returned even when it is null.
        return getValueFromGui(control, keys);
    }
    // An empty map, or no key matching anything, gives a null QVariant.
    return QVariant();
}

// The name of the group's checked radio button; null when none is checked.
QVariant GuiHelper::checkedButtonName(QGroupBox* group)
{
    // findChildren is recursive, so buttons of nested groups are included, and the first checked
    // one in search order wins.
    for (const QRadioButton* button : group->findChildren<QRadioButton*>())
        if (button->isChecked())
            return button->objectName();
    return QVariant();
}

// Unlike bindGui, this descends into every widget that matches none of the control types, not only
// into containers.
QList<QString> GuiHelper::listCommands(ICommand* target, QWidget* root)
{
    QList<QString> lines;
    const QString receiver = target->getName();
    for (QObject* child : root->children()) {
        const QString name = child->objectName();
        if (qobject_cast<QPushButton*>(child)) {
            // Here only "Action" with that exact case is removed: "resetAction" lists as "viewer:
            // reset [action]" for a receiver named viewer.
            lines << QString("%1: %2 %3").arg(receiver, QString(name).remove("Action", Qt::CaseSensitive), "[action]");
        } else if (auto* spinBox = qobject_cast<QSpinBox*>(child)) {
            // A spin box from 0 to 100 lists as "viewer: size [int] [0 - 100]".
            lines << QString("%1: %2 %3 [%4 - %5]")
                         .arg(receiver, name, "[int]", QString::number(spinBox->minimum()),
                              QString::number(spinBox->maximum()));
        } else if (auto* doubleSpinBox = qobject_cast<QDoubleSpinBox*>(child)) {
            lines << QString("%1: %2 %3 [%4 - %5]")
                         .arg(receiver, name, "[float]", QString::number(doubleSpinBox->minimum(), 'g', 6),
                              QString::number(doubleSpinBox->maximum(), 'g', 6));
        } else if (auto* comboBox = qobject_cast<QComboBox*>(child)) {
            QStringList items;
            for (int i = 0; i < comboBox->count(); ++i)
                items << comboBox->itemText(i);
            // Items are joined with "; ", for example "[low; high]".
            lines << QString("%1: %2 %3 [%4]").arg(receiver, name, "[int|enum]", items.join("; "));
        } else if (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)) {
            lines << QString("%1: %2 %3").arg(receiver, name, "[bool]");
        } else if (auto* widget = qobject_cast<QWidget*>(child)) {
            lines << listCommands(target, widget);
        }
    }
    return lines;
}

bool GuiHelper::isColorButton(const QWidget* control, const QString& key)
{
    return qobject_cast<const QPushButton*>(control) && key.contains("Color", Qt::CaseSensitive);
}

// A group box named after a key plus "Group" whose own radio buttons name the values of the key.
// Radio buttons of groups nested in it belong to those; unnamed ones name no value.
QString GuiHelper::radioGroupKey(const QGroupBox* group)
{
    const QString name = group->objectName();
    // A name that is exactly "Group" would give an empty key, so it is rejected like names without
    // the suffix.
    if (!name.endsWith(QLatin1String("Group")) || name.size() == 5)
        return QString();
    // Only direct children count, so a group whose radio buttons all sit in a nested group names
    // no key itself.
    const QList<QRadioButton*> buttons = group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
    const bool namesValues = std::any_of(buttons.begin(), buttons.end(),
                                         [](const QRadioButton* button) { return !button->objectName().isEmpty(); });
    // chopped(5) drops the "Group" suffix: "qualityGroup" gives "quality".
    return namesValues ? name.chopped(5) : QString();
}

QStringList GuiHelper::settingKeys(QWidget* root)
{
    QStringList keys;
    // The empty key returned for non-groups is dropped, and a name shared by several controls is
    // listed once.
    const auto addKey = [&keys](const QString& key) {
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    };
    for (QWidget* control : root->findChildren<QWidget*>()) {
        const QString name = control->objectName();
        if (qobject_cast<QSpinBox*>(control) || qobject_cast<QDoubleSpinBox*>(control)
            || qobject_cast<QSlider*>(control) || qobject_cast<QCheckBox*>(control)
            || qobject_cast<QRadioButton*>(control) || qobject_cast<QComboBox*>(control)
            || isColorButton(control, name))
            addKey(name);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            addKey(radioGroupKey(group));
    }
    return keys;
}

bool GuiHelper::namesControl(QWidget* root, const QString& verb, const QString& key)
{
    // Every verb other than "action" is checked against the setting keys.
    if (verb != QLatin1String("action"))
        return settingKeys(root).contains(key);
    const QList<QPushButton*> buttons = root->findChildren<QPushButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [&key](const QPushButton* button) {
        // The same case-insensitive removal as bindControl, so the key matches what a click sends.
        return QString(button->objectName()).remove("action", Qt::CaseInsensitive) == key;
    });
}

CommandValueKind GuiHelper::controlKind(QWidget* root, const QString& verb, const QString& key)
{
    if (verb == QLatin1String("action"))
        return CommandValueKind::text();
    QWidget* control = root->findChild<QWidget*>(key);
    if (!control) {
        // A radio group: syncGui checks the button the value names.
        if (auto* group = root->findChild<QGroupBox*>(key + "Group")) {
            QStringList buttons;
            for (const QRadioButton* button : group->findChildren<QRadioButton*>())
                buttons << button->objectName();
            // Button names are compared case-sensitively and without numbers, since syncGui finds
            // the button by its exact object name.
            return CommandValueKind::choice(buttons);
        }
        return CommandValueKind::text();
    }
    if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
        return CommandValueKind::toggle();
    // syncGui paints a colour button with the colour the value names.
    if (isColorButton(control, key))
        return CommandValueKind::color();
    // syncGui reads these with QVariant::toInt and the control clamps what it is given.
    if (auto* spinBox = qobject_cast<QSpinBox*>(control))
        return CommandValueKind::wholeNumber(spinBox->minimum(), spinBox->maximum());
    if (auto* slider = qobject_cast<QSlider*>(control))
        return CommandValueKind::wholeNumber(slider->minimum(), slider->maximum());
    if (qobject_cast<QDoubleSpinBox*>(control))
        return CommandValueKind::number();
    if (auto* comboBox = qobject_cast<QComboBox*>(control)) {
        QStringList items;
        for (int i = 0; i < comboBox->count(); ++i)
            items << comboBox->itemText(i);
        // Numbered words are allowed because syncGui selects by index when no item has the text.
        return CommandValueKind::choice(items, Qt::CaseSensitive, true);
    }
    return CommandValueKind::text();
}

bool GuiHelper::answerFormCommand(ICommand* target, QWidget* root, const Command& command, QVariant& answer)
{
    // An empty receiver addresses every target.
    const bool addressedHere = command.receiver.isEmpty() || command.receiver == target->getName();
    answer = QVariant();
    // "list" is answered only for the addressed target.
    if (command.command == "list" && addressedHere) {
        answer = QVariant(QStringList(listCommands(target, root)));
        return true;
    }
    // A command for another receiver returns true with a null answer. False is returned only for
    // an addressed command whose verb is none of list, get or set.
    if (!addressedHere)
        return true;
    if (command.command == "get") {
        // For "get" the argument names are the keys; their values are not read.
        answer = getValueFromGui(root, command.args);
        return true;
    }
    if (command.command == "set") {
        // "set" leaves the answer null.
        syncGui(root, command.args);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

namespace {

// Qt's save dialog adds its default suffix only to a path without any dot, so a name typed in a
// folder such as "shots.v2" comes back bare, and its overwrite question was about the bare name.
// Such a name gets the suffix here and the question Qt asks, about the file that is written; No
// goes back to the dialog, as Qt's own question does.
QString execSaveDialog(QFileDialog& dialog, const QString& defaultSuffix)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // The loop shows the dialog again after No on the overwrite question; cancelling ends it.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        QString file = dialog.selectedFiles().first();
        // A path whose file name already has a suffix is kept as typed: "take.jpg" is not given
        // the default "png".
        if (defaultSuffix.isEmpty() || !QFileInfo(file).suffix().isEmpty())
            return file;
        // "/shots.v2/take" becomes "/shots.v2/take.png": QFileInfo reads the suffix from the file
        // name only.
        file += QLatin1Char('.') + defaultSuffix;
        if (!QFileInfo::exists(file))
            return file;
        // Uses QFileDialog's translation context, so the question is worded like the one Qt's
        // dialog asks.
        const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName());
        if (QMessageBox::warning(&dialog, dialog.windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            return file;
    }
    // Cancelling gives an empty path, and callers must treat it as no choice.
    return QString();
}

} // namespace

QString GuiHelper::chooseFileDialog(QWidget* parent, const QString& caption, const QString& filter)
{
    // Without a default suffix, execSaveDialog returns whatever path the dialog gives.
    return chooseFileDialog(parent, caption, filter, QString());
}

QString GuiHelper::chooseFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                                    const QString& defaultSuffix)
{
    // Caption and filter pass through tr at run time, so they are translated only if a translation
    // holds that exact text.
    QFileDialog dialog(parent, tr(caption.toUtf8().constData()), QString(), tr(filter.toUtf8().constData()));
    return execSaveDialog(dialog, defaultSuffix);
}

bool GuiHelper::confirmation(QWidget* parent, QString text, const QString& informativeText, const QString& title)
{
    // An empty text is replaced by a generic question; the informative text and title are used as
    // given.
    if (text.isEmpty())
        text = "Do you really want to perform selected action?";
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Yes is the default, so Enter confirms.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString GuiHelper::selectDirForSaving()
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    // Directories only, but files stay visible for orientation.
    dialog.setFileMode(QFileDialog::Directory);
    // Clearing ShowDirsOnly keeps files listed, although only a folder can be chosen.
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::Detail);
    if (dialog.exec() && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first() + "/";
    return QString();
}

QString GuiHelper::selectFileForReading(const QString& nameFilter)
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setNameFilter(nameFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setViewMode(QFileDialog::Detail);
    if (dialog.exec() && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return QString();
}

QString GuiHelper::selectFileForWriting(const QString& nameFilter)
{
    return selectFileForWriting(nameFilter, QString());
}

QString GuiHelper::selectFileForWriting(const QString& nameFilter, const QString& defaultSuffix)
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setNameFilter(nameFilter);
    dialog.setViewMode(QFileDialog::Detail);
    // Goes through the same suffix and overwrite handling as chooseFileDialog.
    return execSaveDialog(dialog, defaultSuffix);
}

// ---------------------------------------------------------------------------------------------
// Colours

void GuiHelper::setBackgroundColor(QWidget* widget, const QString& color)
{
    // Writes the form that parseBackgroundColor reads back; any other style-sheet rules on the
    // widget are replaced.
    widget->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(color));
}

QColor GuiHelper::parseBackgroundColor(const QString& styleSheet)
{
    const int start = styleSheet.indexOf("background-color:", 0, Qt::CaseSensitive);
    // QColor(1,1,1,1) marks a button with no background; colorName writes it as "#01010101".
    if (start < 0)
        return QColor(1, 1, 1, 1);
    const int colon = styleSheet.indexOf(':', start);
    // Without a closing ";", the rest of the sheet after the colon is taken as the value.
    const int end = styleSheet.indexOf(';', colon + 1);
    const QString value = end < 0 ? styleSheet.mid(colon + 1) : styleSheet.mid(colon + 1, end - colon - 1);
    return parseColor(value.trimmed());
}

QString GuiHelper::colorName(const QColor& color)
{
    // An opaque colour is written as "#rrggbb", anything else as "#aarrggbb", so alpha survives
    // the round trip.
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QColor GuiHelper::parseColor(const QString& name)
{
    QColor color;
    // An unknown name leaves the colour invalid; QColor gives "#000000" as the name of an invalid
    // colour.
    color.setNamedColor(name);
    return color;
}
