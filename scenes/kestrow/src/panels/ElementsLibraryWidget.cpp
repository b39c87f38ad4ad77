#include "panels/ElementsLibraryWidget.h"

#include "ui_ElementsLibraryWidget.h"

#include "commands/GuiHelper.h"

ElementsLibraryWidget::ElementsLibraryWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ElementsLibraryWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    guiHelper->setParent(this);
}

ElementsLibraryWidget::~ElementsLibraryWidget()
{
    delete ui;
}

QString ElementsLibraryWidget::getName()
{
    return QStringLiteral("library");
}

QVariant ElementsLibraryWidget::processCommand(const Command&)
{
    return QVariant();
}

void ElementsLibraryWidget::setIngredients(QMap<int, ModelingIngredient*> ingredients)
{
    this->ingredients = ingredients;
}

void ElementsLibraryWidget::setModels(QList<QString> models)
{
    this->models = models;
}

void ElementsLibraryWidget::setSkeletons(QList<QString> skeletons)
{
    this->skeletons = skeletons;
}

void ElementsLibraryWidget::setMeshes(QList<QString> meshes)
{
    this->meshes = meshes;
}

void ElementsLibraryWidget::setLimitedMode(bool limited)
{
    ui->libraryGroup->setVisible(!limited);
}
