#pragma once

// The settings form of the curve generator and its command receiver "curvegenerator": "set"
// writes values into the controls and hands them, as the controls hold them, to the generator;
// "action" runs the generator's stages; "get" and "list" are answered from the form.

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QHash>
#include <QVariant>
#include <QWidget>

class CurveGenerator;
class GuiHelper;

namespace Ui {
class CurveGeneratorWidget;
}

class CurveGeneratorWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit CurveGeneratorWidget(QWidget* parent);
    ~CurveGeneratorWidget() override;

    void setCurveGenerator(CurveGenerator* generator);

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

signals:
    QVariant sendCommand(const Command& command) override;

private:
    void applySetting(const QString& key);
    void runAction(const QString& key);
    using Handler = void (*)(CurveGeneratorWidget&);
    static const QHash<QString, Handler>& settings();
    static const QHash<QString, Handler>& actions();

    Ui::CurveGeneratorWidget* ui;
    GuiHelper* guiHelper;
    CurveGenerator* curveGenerator = nullptr;
};
