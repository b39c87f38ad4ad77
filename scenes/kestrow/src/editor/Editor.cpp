// Sections: construction, building the panel, reading and blending, preset files.
#include "editor/Editor.h"

#include "core/FileSaver.h"
#include "core/InputFile.h"
#include "editor/Value.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace {

// A preset name becomes part of a path under the presets directory, so it must not reach outside
// it. Answers why the name is refused, or an empty text for a plain file name.
QString presetNameProblem(const QString& name)
{
    for (const QString& forbidden : {QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral("..")}) {
        if (name.contains(forbidden))
            return QStringLiteral("it contains \"%1\"").arg(forbidden);
    }
    return QString();
}

bool acceptPresetName(const QString& name)
{
    const QString problem = presetNameProblem(name);
    if (problem.isEmpty())
        return true;
    qWarning().noquote() << QStringLiteral("Preset name \"%1\" refused: a preset name must be a plain "
                                           "file name, and %2.").arg(name, problem);
    return false;
}

// Six significant digits in the shorter of fixed and exponent notation, as C's %g writes them,
// with a point whatever the locale.
QString presetNumber(double number)
{
    return QString::number(number, 'g', 6);
}

}

// ---- construction ------------------------------------------------------------------------------

Editor::Editor(QWidget* parent)
    : QWidget(parent)
    , presetsDirectory(QStringLiteral("presets"))
{
    setWindowTitle(QStringLiteral("Editor"));

    mainLayout = new QVBoxLayout;
    setLayout(mainLayout);

    tabs = new QTabWidget;
    mainLayout->addWidget(tabs);

    auto* saveButton = new QPushButton(tr("Save Preset..."));
    connect(saveButton, &QPushButton::clicked, this, &Editor::savePreset);
    mainLayout->addWidget(saveButton);

    presetsCombo = new QComboBox;
    connect(presetsCombo, &QComboBox::textActivated, this, &Editor::loadPresetFromFile);

    auto* presetsLabel = new QLabel(tr("&Presets:"));
    presetsLabel->setBuddy(presetsCombo);

    auto* presetsLayout = new QVBoxLayout;
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    presetsLayout->setSpacing(3);
    presetsLayout->addWidget(presetsLabel);
    presetsLayout->addWidget(presetsCombo);
    mainLayout->addLayout(presetsLayout);

    presetsWatcher = new QFileSystemWatcher(this);
    if (QDir(presetsDirectory).exists())
        presetsWatcher->addPath(presetsDirectory);
    connect(presetsWatcher, &QFileSystemWatcher::directoryChanged, this, &Editor::updatePresets);

    updatePresets(presetsDirectory);
}

Editor::~Editor()
{
    const QList<Value*> owned = values.values();
    qDeleteAll(QSet<Value*>(owned.begin(), owned.end()));
    values.clear();
    delete mainLayout;
}

// ---- building the panel ------------------------------------------------------------------------

void Editor::addTab(QString title)
{
    auto* page = new QWidget;
    page->setWindowTitle(title);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setSpacing(0);
    tabPages.append(page);
    tabs->addTab(page, title);
}

void Editor::addGroup(QString title)
{
    auto* group = new QGroupBox(title, this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setSpacing(0);
    groups.append(group);
    if (tabPages.isEmpty())
        mainLayout->addWidget(group);
    else
        tabPages.last()->layout()->addWidget(group);
}

void Editor::addValue(QString key, Value* value)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    sliders.append(slider);

    auto* row = new QVBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(value->getName());

    slider->setRange(Value::toSliderPosition(value->getMin(), value->getScale()),
                     Value::toSliderPosition(value->getMax(), value->getScale()));
    slider->setValue(Value::toSliderPosition(value->getValue(), value->getScale()));
    // The Value takes the new position before the Editor tells anyone about it.
    connect(slider, &QSlider::valueChanged, value, &Value::changeValue);
    connect(slider, &QSlider::valueChanged, this, &Editor::valueChanged);

    row->addWidget(label);
    row->addWidget(slider);
    value->setSlider(slider);

    if (groups.isEmpty()) {
        mainLayout->addLayout(row);
    } else {
        auto* rowWidget = new QWidget(this);
        rowWidget->setLayout(row);
        groups.last()->layout()->addWidget(rowWidget);
    }

    Value* replaced = values.value(key, nullptr);
    values.insert(key, value);
    if (replaced && replaced != value)
        releaseReplacedValue(replaced);
}

// A Value replaced under its key is still owned by the Editor; it goes once no key refers to it.
void Editor::releaseReplacedValue(Value* replaced)
{
    for (Value* registered : qAsConst(values)) {
        if (registered == replaced)
            return;
    }
    delete replaced;
}

void Editor::addStretches()
{
    for (QWidget* page : qAsConst(tabPages))
        static_cast<QVBoxLayout*>(page->layout())->addStretch(0);
}

// ---- reading and blending ----------------------------------------------------------------------

double Editor::getValue(QString key)
{
    const auto found = values.constFind(key);
    if (found == values.cend()) {
        qWarning().noquote() << QStringLiteral("Editor: no value is registered under \"%1\"; answering 0.")
                                    .arg(key);
        return 0.0;
    }
    return found.value()->getValue();
}

void Editor::interpolate(double t)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto start = startValues.constFind(it.key());
        const auto target = targetValues.constFind(it.key());
        // A value the last preset does not name keeps its number: an older preset must not
        // zero settings added after it was saved.
        if (start == startValues.cend() || target == targetValues.cend())
            continue;
        it.value()->setValue(start.value() * (1.0 - t) + target.value() * t);
    }
}

// ---- preset files ------------------------------------------------------------------------------

void Editor::savePreset()
{
    bool confirmed = false;
    const QString name = QInputDialog::getText(this, tr("Save Preset"), tr("Preset Name:"),
                                               QLineEdit::Normal, QString(), &confirmed);
    if (!confirmed || name.isEmpty())
        return;
    writePresetFile(name);
}

bool Editor::writePresetFile(const QString& name)
{
    if (!acceptPresetName(name) || !preparePresetsDirectory(name))
        return false;
    // No text mode: lines end in a bare line feed on every platform.
    QByteArray text;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text += (it.key() + QStringLiteral(": ") + presetNumber(it.value()->getValue()) + QLatin1Char('\n')).toUtf8();
    return FileSaver::save(presetsDirectory + QLatin1Char('/') + name, QStringLiteral("preset \"%1\"").arg(name),
                           text);
}

// A fresh working directory has no presets folder: the first save makes it, and from then on the
// list follows it like a folder that was there from the start.
bool Editor::preparePresetsDirectory(const QString& presetName)
{
    if (!QDir().mkpath(presetsDirectory)) {
        qWarning().noquote() << QStringLiteral("Cannot save preset \"%1\": the folder \"%2\" cannot be created")
                                    .arg(presetName, presetsDirectory);
        return false;
    }
    if (!presetsWatcher->directories().contains(presetsDirectory))
        presetsWatcher->addPath(presetsDirectory);
    return true;
}

void Editor::loadPreset()
{
    bool confirmed = false;
    const QString name = QInputDialog::getText(this, tr("Load Preset"), tr("Preset Name:"),
                                               QLineEdit::Normal, QString(), &confirmed);
    if (confirmed)
        loadPresetFromFile(name);
}

void Editor::loadPresetFromFile(QString fileName)
{
    if (fileName.isEmpty())
        return;
    // A preset that cannot be read changes nothing: blending towards an empty target would drive
    // every value, the clipping planes included, to 0.
    QHash<QString, double> numbers;
    if (!readPresetFile(fileName, numbers))
        return;

    targetValues = numbers;
    startValues.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        startValues.insert(it.key(), it.value()->getValue());
    emit presetChanged();
}

// Each line is "key: number"; the key is the text before the first ":" (kept as it stands) and the
// number the text after the last one. Lines without a ":" are skipped; a number that does not read
// as a finite one gives its key the target 0.
bool Editor::readPresetFile(const QString& name, QHash<QString, double>& numbers)
{
    if (!acceptPresetName(name))
        return false;
    QFile file(presetsDirectory + QLatin1Char('/') + name);
    QString problem;
    if (!InputFile::open(file, problem)) {
        qWarning().noquote() << QStringLiteral("Cannot load preset \"%1\": %2; nothing changed.")
                                    .arg(file.fileName(), problem);
        return false;
    }
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() < 2) {
            if (!line.trimmed().isEmpty())
                qWarning().noquote() << QStringLiteral("Preset \"%1\" line %2: no \":\" in \"%3\"; line skipped.")
                                            .arg(file.fileName()).arg(lineNumber).arg(line);
            continue;
        }
        bool isNumber = false;
        double number = parts.last().trimmed().toDouble(&isNumber);
        if (!isNumber || !std::isfinite(number)) {
            qWarning().noquote() << QStringLiteral("Preset \"%1\" line %2: \"%3\" is not a finite number; target 0.")
                                        .arg(file.fileName()).arg(lineNumber).arg(parts.last().trimmed());
            number = 0.0;
        }
        numbers.insert(parts.first(), number);
    }
    return true;
}

void Editor::updatePresets(QString path)
{
    QStringList names = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
    // By character code, so "B" comes before "a" whatever the locale.
    std::sort(names.begin(), names.end());
    presetsCombo->clear();
    presetsCombo->addItems(names);
}
