#include "gui/DataExportWidget.h"

#include "ui_DataExportWidget.h"

#include "commands/GuiHelper.h"
#include "core/FileSaver.h"
#include "plugins/loaders/parsers/MRCParser.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>

namespace {

// Every MRC file starts with a header of this many bytes; a shorter file holds no header to dump.
constexpr qint64 mrcHeaderSize = 1024;

const QStringList headerFileKeys = {QStringLiteral("source"), QStringLiteral("target")};

} // namespace

DataExportWidget::DataExportWidget(Tavrin* core, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DataExportWidget)
    , guiHelper(new GuiHelper)
    , core(core)
{
    ui->setupUi(this);
    // The header button asks for its files first and sends its own command.
    guiHelper->bindGui(this, this, {ui->exportMRCHeaderAction}, QSet<QString>());
    connect(guiHelper, &GuiHelper::sendCommand, this, &DataExportWidget::sendCommand, Qt::DirectConnection);
    connect(ui->exportDataAction, &QPushButton::clicked, this, &DataExportWidget::exportDataClicked);
    connect(ui->exportMRCHeaderAction, &QPushButton::clicked, this, &DataExportWidget::exportMRCHeaderClicked);
}

DataExportWidget::~DataExportWidget()
{
    delete ui;
    delete guiHelper;
}

QString DataExportWidget::getName()
{
    return "export";
}

QVariant DataExportWidget::processCommand(const Command& command)
{
    QVariant answer;
    if (guiHelper->answerFormCommand(this, this, command, answer))
        return answer;
    if (command.command == "action")
        performActions(command.args);
    return QVariant();
}

// "source" and "target" travel with "exportMRCHeader" as its two files.
bool DataExportWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key)
        || (verb == QLatin1String("action") && (actions().contains(key) || headerFileKeys.contains(key)));
}

// The actions' files are any text; the sizes are numbers.
CommandValueKind DataExportWidget::valueKind(const QString& verb, const QString& key)
{
    return GuiHelper::controlKind(this, verb, key);
}

// The form's controls hold every setting.
QStringList DataExportWidget::settingKeys()
{
    return GuiHelper::settingKeys(this);
}

// The map is ordered by key, so "exportData" runs before "exportMRCHeader".
void DataExportWidget::performActions(const QMap<QString, QVariant>& args)
{
    for (auto entry = args.constBegin(); entry != args.constEnd(); ++entry)
        if (const Action perform = actions().value(entry.key(), nullptr))
            perform(*this, entry.value(), args);
}

// The keys of "action" and what each does; the header export reads its files from the other keys.
const QHash<QString, DataExportWidget::Action>& DataExportWidget::actions()
{
    using W = DataExportWidget;
    static const QHash<QString, Action> table = {
        {"exportData",
         [](W& w, const QVariant& v, const QMap<QString, QVariant>&) { emit w.exportDataSig(v.toString()); }},
        {"exportMRCHeader",
         [](W& w, const QVariant&, const QMap<QString, QVariant>& args) {
             w.exportMRCHeader(args.value("source").toString(), args.value("target").toString());
         }},
    };
    return table;
}

// The target is opened only once there is a header to write, so a failed read leaves an existing
// target as it was.
void DataExportWidget::exportMRCHeader(const QString& source, const QString& target)
{
    if (target.isEmpty()) {
        qWarning() << "MRC header export: no target file given";
        return;
    }
    const QString header = readMRCHeader(source);
    if (header.isEmpty()) {
        qWarning() << "MRC header export: no header read from" << source << "," << target << "left unchanged";
        return;
    }
    FileSaver::save(target, QStringLiteral("the MRC header"), header.toUtf8());
}

QString DataExportWidget::readMRCHeader(const QString& source)
{
    if (source.isEmpty())
        return QString();
    const QFileInfo info(source);
    if (info.exists() && info.size() < mrcHeaderSize) {
        qWarning() << "MRC header export:" << source << "holds" << info.size() << "bytes, less than a header";
        return QString();
    }
    MRCParser parser(core);
    return parser.exportHeader(source);
}

// The binding has already sent "exportData" without a path; a chosen file follows as the
// action's value, so exportDataSig carries it.
void DataExportWidget::exportDataClicked()
{
    const QString path = guiHelper->chooseFileDialog(this, "Save As...", "All Files (*)");
    if (path.isEmpty())
        return;
    emit sendCommand(Command(static_cast<ICommand*>(this), "action", getName(), "exportData", path));
}

void DataExportWidget::exportMRCHeaderClicked()
{
    const QString source = guiHelper->selectFileForReading("Volumes (*.mrc *.sqz *.rec)");
    const QString target = guiHelper->selectFileForWriting("*.txt");
    QMap<QString, QVariant> args;
    args.insert("exportMRCHeader", QVariant());
    args.insert("source", source);
    args.insert("target", target);
    emit sendCommand(Command(static_cast<ICommand*>(this), "action", getName(), args));
}
