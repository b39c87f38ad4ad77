#include "panels/ElementsLibraryWidget.h"

#include "ui_ElementsLibraryWidget.h"

#include "commands/GuiHelper.h"
#include "modeling/ModelingIngredient.h"
#include "scene/Ingredient.h"

#include <QDebug>

namespace {

const QString receiverName = QStringLiteral("library");
const QString meshSkeletonName = QStringLiteral("CustomTriangleSkeleton");

} // namespace

ElementsLibraryWidget::ElementsLibraryWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ElementsLibraryWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
    // The helper has no Qt parent of its own; the panel keeps it alive and ends it.
    guiHelper->setParent(this);
    // The buttons send their own commands; only the four lists are bound.
    const QSet<QWidget*> ownButtons = {ui->addIngredientAction, ui->addModelAction, ui->addSkeletonAction,
                                       ui->replaceSkeletonAction, ui->addAction,     ui->removeAction};
    guiHelper->bindGui(this, this, ownButtons, {});
    connect(guiHelper, &GuiHelper::sendCommand, this, [this](const Command& command) { emit sendCommand(command); });
    connectButtons();
    ui->meshFileLabel->setEnabled(false);
    ui->mesh->setEnabled(false);
}

ElementsLibraryWidget::~ElementsLibraryWidget()
{
    delete ui;
}

QString ElementsLibraryWidget::getName()
{
    return receiverName;
}

bool ElementsLibraryWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key);
}

// A typed mesh is one of the meshes the box lists.
CommandValueKind ElementsLibraryWidget::valueKind(const QString& verb, const QString& key)
{
    return GuiHelper::controlKind(this, verb, key);
}

// The panel's lists hold its settings.
QStringList ElementsLibraryWidget::settingKeys()
{
    return GuiHelper::settingKeys(this);
}

// Actions addressed to "library" are the element library's work; the panel only mirrors its lists.
QVariant ElementsLibraryWidget::processCommand(const Command& command)
{
    QVariant answer;
    guiHelper->answerFormCommand(this, this, command, answer);
    return answer;
}

void ElementsLibraryWidget::setIngredients(QMap<int, ModelingIngredient*> ingredients)
{
    this->ingredients = ingredients;
    QList<QString> texts;
    for (auto entry = ingredients.cbegin(); entry != ingredients.cend(); ++entry) {
        const ModelingIngredient* ingredient = entry.value();
        // A record without its core ingredient has neither id nor name to show.
        if (!ingredient || !ingredient->ingredient) {
            qWarning().noquote() << QStringLiteral("Elements library panel: ingredient %1 has no ingredient record "
                                                   "and is not listed")
                                        .arg(entry.key());
            continue;
        }
        texts.append(QStringLiteral("%1 - %2")
                         .arg(ingredient->ingredient->ingredientId)
                         .arg(QString::fromStdString(ingredient->ingredient->name)));
    }
    refill(ui->ingredientsCombo, texts);
}

void ElementsLibraryWidget::setModels(QList<QString> models)
{
    this->models = models;
    refill(ui->modelsCombo, models);
}

void ElementsLibraryWidget::setSkeletons(QList<QString> skeletons)
{
    this->skeletons = skeletons;
    refill(ui->skeletonsCombo, skeletons);
}

void ElementsLibraryWidget::setMeshes(QList<QString> meshes)
{
    this->meshes = meshes;
    refill(ui->mesh, meshes);
}

void ElementsLibraryWidget::setLimitedMode(bool limited)
{
    ui->libraryGroup->setVisible(!limited);
}

void ElementsLibraryWidget::connectButtons()
{
    connect(ui->addIngredientAction, &QPushButton::clicked, this,
            [this] { send("action", "addIngredient", currentIngredientName()); });
    connect(ui->addModelAction, &QPushButton::clicked, this,
            [this] { send("action", "addModel", ui->modelsCombo->currentText()); });
    // The library makes a new or replacing skeleton with the mesh chosen here, so the choice goes
    // first for both buttons.
    connect(ui->addSkeletonAction, &QPushButton::clicked, this, [this] {
        send("set", "mesh", ui->mesh->currentText());
        send("action", "addSkeleton", ui->skeletonsCombo->currentText());
    });
    connect(ui->replaceSkeletonAction, &QPushButton::clicked, this, [this] {
        send("set", "mesh", ui->mesh->currentText());
        send("action", "replaceSkeleton", ui->skeletonsCombo->currentText());
    });
    connect(ui->addAction, &QPushButton::clicked, this, &ElementsLibraryWidget::addPdbFile);
    connect(ui->removeAction, &QPushButton::clicked, this, &ElementsLibraryWidget::confirmRemoval);
    connect(ui->skeletonsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ElementsLibraryWidget::updateMeshControls);
}

void ElementsLibraryWidget::send(const QString& verb, const QString& key, const QString& value)
{
    // The sender is the receiver interface, as for the commands the bound lists send.
    emit sendCommand(Command(static_cast<ICommand*>(this), verb, receiverName, key, QVariant(value)));
}

QString ElementsLibraryWidget::currentIngredientName() const
{
    const QString text = ui->ingredientsCombo->currentText();
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return text;
    return text.right(text.length() - dash - 2);
}

void ElementsLibraryWidget::addPdbFile()
{
    const QString path = guiHelper->selectFileForReading(QStringLiteral("PDB (*.pdb)"));
    if (!path.isEmpty())
        send("action", "add", path);
}

void ElementsLibraryWidget::confirmRemoval()
{
    const QString name = currentIngredientName();
    const QString question = tr("Do you really want to remove '%1' from the library?").arg(name);
    if (guiHelper->confirmation(this, question, QString(), QString()))
        send("action", "remove", name);
}

void ElementsLibraryWidget::updateMeshControls()
{
    const bool meshSkeleton = ui->skeletonsCombo->currentText() == meshSkeletonName;
    ui->meshFileLabel->setEnabled(meshSkeleton);
    ui->mesh->setEnabled(meshSkeleton);
}

void ElementsLibraryWidget::refill(QComboBox* combo, const QList<QString>& texts)
{
    combo->clear();
    combo->addItems(texts);
}
