#pragma once

// The panel through which ingredients, models and skeletons are taken out of the element library
// and put into the scene, and PDB files are added to or removed from the library. It does none of
// that work itself: every button sends a command to the receiver "library". It is a receiver of
// that name too, so that the console can list, read and set its lists.

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

class GuiHelper;
class QComboBox;
class ModelingIngredient;

namespace Ui {
class ElementsLibraryWidget;
}

class ElementsLibraryWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit ElementsLibraryWidget(QWidget* parent);
    ~ElementsLibraryWidget() override;

    QString getName() override;
    QVariant processCommand(const Command& command) override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

    // One item "id - name" per ingredient, in ascending id.
    void setIngredients(QMap<int, ModelingIngredient*> ingredients);
    void setModels(QList<QString> models);
    void setSkeletons(QList<QString> skeletons);
    void setMeshes(QList<QString> meshes);
    // Hides the group that changes the library file itself.
    void setLimitedMode(bool limited);

signals:
    QVariant sendCommand(const Command& commnad) override;

private:
    void connectButtons();
    void send(const QString& verb, const QString& key, const QString& value);
    // The name part of the current ingredient item "id - name": everything after the first "-"
    // and the blank that follows it, so names that hold a dash themselves survive.
    QString currentIngredientName() const;
    void addPdbFile();
    void confirmRemoval();
    void updateMeshControls();
    static void refill(QComboBox* combo, const QList<QString>& texts);

    Ui::ElementsLibraryWidget* ui;
    GuiHelper* guiHelper;
    QMap<int, ModelingIngredient*> ingredients;
    QList<QString> models;
    QList<QString> skeletons;
    QList<QString> meshes;
};
