#pragma once

// The "Selections" dock: drives the selection manager with commands (enable, remove, copy, clear,
// handle mode and coordinates, alignment, exact position and rotation, measurements, test
// functions) and shows the scene's elements in a tree. It is the command receiver "selections",
// like the selection manager and the visibility panel, so it also sees and mirrors their "set"
// commands. Keyboard focus separates the directions: fields written by the program or by a
// command never send again.
//   - construction and set-up
//   - position and rotation display
//   - commands received
//   - controls wired by hand
//   - the element tree

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QItemSelection>
#include <QModelIndex>
#include <QString>
#include <QVariant>
#include <QVector3D>
#include <QWidget>
#include <functional>

class GuiHelper;
class SceneRuleElementsModel;
class SelectionsManager;

namespace Ui {
class SelectionsWidget;
}

class SelectionsWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit SelectionsWidget(QWidget* parent = nullptr);
    ~SelectionsWidget() override;

    void setSelectionsManager(SelectionsManager* manager);
    void setModel(SceneRuleElementsModel* model);
    // Asked before the "Clear Scene" button clears; false keeps the scene. Without a guard the
    // button clears at once.
    void setClearSceneGuard(std::function<bool()> guard);

    // Scene units; shown in display units. A row is left alone while one of its fields has focus.
    void setPosition(QVector3D position);
    // Euler angles in degrees.
    void setRotation(QVector3D rotation);
    void setScale(QVector3D scale);

    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;
    QVariant processCommand(const Command& command) override;

    // "x=%1;y=%2;z=%3", six significant digits each.
    static QString vectorToText(QVector3D vector);

signals:
    QVariant sendCommand(const Command& command) override;

private:
    static bool isPoseKey(const QString& verb, const QString& key);
    QVariant answerGet(QMap<QString, QVariant> keys);
    bool selectsProteins() const;
    // Rows of buttons wrap, long titles shorten and the transform fields narrow, so that the
    // panel shows whole in a narrow dock.
    void fitNarrowDocks();
    void wrapManualRows();
    void connectOwnControls();
    void connectTransformFields();
    void connectSurfaceControls();
    void send(const QString& receiver, const QString& verb, const QString& key, const QVariant& value);
    void sendPosition();
    void sendRotation();
    void sendScale();
    void removeSelectedPressed();
    void clearScenePressed();
    void selectTypeIdPressed();
    void treeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void treeExpanded(const QModelIndex& index);
    void treeCollapsed(const QModelIndex& index);

    Ui::SelectionsWidget* ui;
    SelectionsManager* selectionsManager = nullptr;
    GuiHelper* guiHelper;
    SceneRuleElementsModel* elementModel = nullptr;
    std::function<bool()> clearSceneGuard;
};
