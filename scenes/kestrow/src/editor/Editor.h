#pragma once

// The scene's panel of tunable numbers. Every number is a `Value` with its own slider, grouped in
// group boxes on tab pages. The whole set can be saved as a named preset file under "presets" and
// loaded back; a load only records the numbers on screen and the file's numbers, and the scene
// blends between them over time through `interpolate`.
//   - building the panel: addTab, addGroup, addValue, addStretches
//   - reading and blending: getValue, interpolate
//   - preset files: savePreset, loadPreset, loadPresetFromFile, updatePresets

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QFileSystemWatcher;
class QGroupBox;
class QSlider;
class QTabWidget;
class QVBoxLayout;
class Value;

class Editor : public QWidget
{
    Q_OBJECT
public:
    explicit Editor(QWidget* parent = nullptr);
    ~Editor() override;

    void addTab(QString title);
    void addGroup(QString title);
    // The Editor takes ownership of `value`; a key added again replaces the earlier entry.
    void addValue(QString key, Value* value);
    void addStretches();

    // The current number under `key`; 0, with a log line, for a key that was never added.
    double getValue(QString key);
    // Blends every value between its number at the last load (t = 0) and the file's (t = 1).
    void interpolate(double t);

    // Read access for the panel's owner and its tests.
    QList<QWidget*> getTabPages() const { return tabPages; }
    QList<QGroupBox*> getGroups() const { return groups; }
    QVBoxLayout* getMainLayout() const { return mainLayout; }
    QList<QSlider*> getSliders() const { return sliders; }
    QHash<QString, Value*> getValues() const { return values; }
    QHash<QString, double> getStartValues() const { return startValues; }
    QHash<QString, double> getTargetValues() const { return targetValues; }
    QTabWidget* getTabs() const { return tabs; }
    QComboBox* getPresetsCombo() const { return presetsCombo; }
    QString getPresetsDirectory() const { return presetsDirectory; }

signals:
    void valueChanged();
    void presetChanged();

public slots:
    void savePreset();
    void loadPreset();
    void loadPresetFromFile(QString fileName);
    void updatePresets(QString path);

private:
    bool writePresetFile(const QString& name);
    bool preparePresetsDirectory(const QString& presetName);
    bool readPresetFile(const QString& name, QHash<QString, double>& numbers);
    void releaseReplacedValue(Value* replaced);

    QHash<QString, double> startValues;
    QHash<QString, double> targetValues;
    QList<QWidget*> tabPages;
    QList<QGroupBox*> groups;
    QVBoxLayout* mainLayout = nullptr;
    QList<QSlider*> sliders;
    QHash<QString, Value*> values;
    QTabWidget* tabs = nullptr;
    QFileSystemWatcher* presetsWatcher = nullptr;
    QComboBox* presetsCombo = nullptr;
    QString presetsDirectory;
};
