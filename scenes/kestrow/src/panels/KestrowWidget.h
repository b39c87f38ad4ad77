#pragma once

// The "Scene" dock: display switches of the rules manager's layer, its collision switch, the
// background colour of the modeling view and, below, the frame buffer viewer. Every change made in
// the form travels as a command to "kestrow" and comes back to processCommand, which applies it,
// so the same keys work from the console.

#include "commands/Command.h"
#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector4D>
#include <QWidget>
#include <functional>

class FbosWidget;
class GuiHelper;
class RulesManager;
class Tavrin;

namespace Ui {
class KestrowWidget;
}

class KestrowWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    // Asks the user for a colour, starting from the given one; an invalid colour means cancelled.
    using ColorPicker = std::function<QColor(const QColor& initial, QWidget* parent)>;

    explicit KestrowWidget(QWidget* parent = nullptr);
    ~KestrowWidget() override;

    void setRulesManager(RulesManager* rulesManager) { this->rulesManager = rulesManager; }
    void createFbosWidget(Tavrin* core, QMap<QString, QString> fbos);
    FbosWidget* getFbosWidget() const { return fbosWidget; }
    // Replaces the standard colour dialog (tests script the user's choice through it).
    void setColorPicker(ColorPicker picker);

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

signals:
    QVariant sendCommand(const Command& command) override;
    void backgroundColorChanged(QVector4D color);

private:
    void applySetting(const QString& key, const QVariant& value);
    using Setter = void (*)(RulesManager*, const QVariant&);
    using Getter = QVariant (*)(const RulesManager*);
    struct LayerSetting
    {
        CommandValueKind kind;
        Setter apply = nullptr;
        // What "get" answers for a key the form has no control for; the form answers the others.
        Getter read = nullptr;
    };
    static const QMap<QString, LayerSetting>& layerSettings();
    QVariant answerLayerGet(const QMap<QString, QVariant>& keys) const;
    void chooseBackgroundColor();
    static QVector4D colorToVector(const QColor& color);

    Ui::KestrowWidget* ui;
    RulesManager* rulesManager = nullptr;
    GuiHelper* guiHelper = nullptr;
    FbosWidget* fbosWidget = nullptr;
    ColorPicker colorPicker;
};
