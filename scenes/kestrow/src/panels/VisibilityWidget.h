#pragma once

// The "Visibility" dock: the "Use Custom Colors" switch of the molecule renderer and one row per
// protein type with four side switches, the type's name and its colour button. The header
// switches and the "All" / "None" buttons travel as commands to the receiver "selections" and come
// back here; the rows talk to the selection manager directly.

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QList>
#include <QMap>
#include <QVariant>
#include <QVector4D>
#include <QWidget>

class GuiHelper;
class ProteinTypeVisibilityWidget;
class SceneRuleElement;
class SelectionsManager;

namespace Ui {
class VisibilityWidget;
}

class VisibilityWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit VisibilityWidget(QWidget* parent = nullptr);
    ~VisibilityWidget() override;

    void setSelectionsManager(SelectionsManager* manager);
    QString getName() override;
    QStringList extraVerbs() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    void setProteinTypes(QList<SceneRuleElement*> types);
    void setCustomColors(QMap<int, QVector4D> colors);
    // typeId -1 means every row, in ascending key order.
    void updateVisibility(int typeId, int mask);
    // Tri-state sides in the order x+, x-, y+, y-, z+, z-: 1 ticks, 0 clears, anything else keeps.
    void updateVisibility(int typeId, int xPos, int xNeg, int yPos, int yNeg, int zPos, int zNeg);
    QVariant processCommand(const Command& command) override;

    ProteinTypeVisibilityWidget* getRow(int typeId) const { return rows.value(typeId, nullptr); }

signals:
    QVariant sendCommand(const Command& command) override;

private:
    void forwardCommand(const Command& command);
    void sendUseCustomColors(bool on);
    void applySetKey(const QString& key, bool value);
    QVariant answerGet(const QMap<QString, QVariant>& keys);
    QList<int> rowKeys(int typeId) const;
    void handOverMasks(const QMap<int, int>& masks);

    Ui::VisibilityWidget* ui;
    SelectionsManager* selectionsManager = nullptr;
    GuiHelper* binder;
    QMap<int, ProteinTypeVisibilityWidget*> rows;
};
