/*
 * Binds each editor of the generated relation form to one setter of the edited relation, and fills
 * the editors back from that relation. bindEditors runs once, in the constructor. Every handler
 * first checks that a relation is set and that its own editor has focus, so edits made before any
 * setRelation are dropped. Lengths pass through fromDisplayUnits on the way in and toDisplayUnits
 * on the way out. Probability, standard deviation and rotation are written as shown.
 */
#include "modeling/gui/ModelingRuleRelationWidget.h"

#include "modeling/DisplayUnits.h"
#include "modeling/ModelingRuleRelation.h"
#include "ui_ModelingRuleRelationWidget.h"

#include <QSignalBlocker>

namespace {

// X, Y and Z are 0, 1 and 2, and setTranslationComponent uses them directly as QVector4D indices.
// Scalar reaches the default branch of the rotation switch.
enum Component { X, Y, Z, Scalar };

} // namespace

ModelingRuleRelationWidget::ModelingRuleRelationWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ModelingRuleRelationWidget>())
{
    // setupUi must come first, because bindEditors dereferences the editors it creates.
    ui->setupUi(this);
    bindEditors();
}

ModelingRuleRelationWidget::~ModelingRuleRelationWidget() = default;

void ModelingRuleRelationWidget::bindEditors()
{
    // Closest index is the one field bound outside bindDoubleEditor, because its editor is an int
    // spin box.
    connect(ui->closestIndex, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        if (relation && ui->closestIndex->hasFocus())
            relation->setClosestIndex(value);
    });
    // Both distances are converted from display units before storing. The write lambdas need no
    // null check of their own, because bindDoubleEditor checks relation before calling them.
    bindDoubleEditor(ui->distance, [this](float value) { relation->setDistance(fromDisplayUnits(value)); });
    bindDoubleEditor(ui->pivotDistance, [this](float value) { relation->setPivotsDistance(fromDisplayUnits(value)); });
    bindDoubleEditor(ui->probability, [this](float value) { relation->setProbability(value); });
    bindDoubleEditor(ui->stdDev, [this](float value) { relation->setStandardDeviation(value); });
    // Each rotation editor rewrites one quaternion component. The other three are read back from
    // the relation, so they keep their stored values.
    bindDoubleEditor(ui->rotationX, [this](float value) { setRotationComponent(X, value); });
    bindDoubleEditor(ui->rotationY, [this](float value) { setRotationComponent(Y, value); });
    bindDoubleEditor(ui->rotationZ, [this](float value) { setRotationComponent(Z, value); });
    bindDoubleEditor(ui->rotationW, [this](float value) { setRotationComponent(Scalar, value); });
    bindDoubleEditor(ui->translationX, [this](float value) { setTranslationComponent(X, value); });
    bindDoubleEditor(ui->translationY, [this](float value) { setTranslationComponent(Y, value); });
    bindDoubleEditor(ui->translationZ, [this](float value) { setTranslationComponent(Z, value); });
}

void ModelingRuleRelationWidget::bindDoubleEditor(QDoubleSpinBox* editor, std::function<void(float)> write)
{
    // The editor is captured so that each connection tests the focus of its own spin box. The
    // double is narrowed to float before write.
    connect(editor, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this, editor, write](double value) {
        if (relation && editor->hasFocus())
            write(float(value));
    });
}

// The quaternion is stored as entered, not normalised: the user may be halfway through typing it.
void ModelingRuleRelationWidget::setRotationComponent(int component, float value)
{
    // The relation receives a whole quaternion each time: it is read, one component is changed,
    // and it is written back.
    QQuaternion rotation = relation->getRotation();
    switch (component) {
    case X:
        rotation.setX(value);
        break;
    case Y:
        rotation.setY(value);
        break;
    case Z:
        rotation.setZ(value);
        break;
    // Scalar, or any value outside X to Z, sets the w component.
    default:
        rotation.setScalar(value);
        break;
    }
    relation->setRotation(rotation);
}

void ModelingRuleRelationWidget::setTranslationComponent(int component, float displayValue)
{
    // Only X, Y and Z are passed in, so the fourth component keeps its stored value. The shown
    // value is converted to stored units first.
    QVector4D translation = relation->getTranslation();
    translation[component] = fromDisplayUnits(displayValue);
    relation->setTranslation(translation);
}

void ModelingRuleRelationWidget::setRelation(ModelingRuleRelation* newRelation)
{
    // A null argument keeps the current relation, so setRelation(nullptr) just refills the editors
    // from it.
    if (newRelation)
        relation = newRelation;
    if (relation)
        fillEditors();
}

void ModelingRuleRelationWidget::fillEditors()
{
    // Filling is not an edit, whichever editor has focus.
    const QSignalBlocker blockClosestIndex(ui->closestIndex);
    const QSignalBlocker blockDistance(ui->distance);
    const QSignalBlocker blockPivotDistance(ui->pivotDistance);
    const QSignalBlocker blockProbability(ui->probability);
    const QSignalBlocker blockStdDev(ui->stdDev);
    const QSignalBlocker blockRotationX(ui->rotationX);
    const QSignalBlocker blockRotationY(ui->rotationY);
    const QSignalBlocker blockRotationZ(ui->rotationZ);
    const QSignalBlocker blockRotationW(ui->rotationW);
    const QSignalBlocker blockTranslationX(ui->translationX);
    const QSignalBlocker blockTranslationY(ui->translationY);
    const QSignalBlocker blockTranslationZ(ui->translationZ);

    // The blockers stay in scope to the end of the function, so they cover every setValue below.
    ui->closestIndex->setValue(relation->getClosestIndex());
    ui->distance->setValue(double(toDisplayUnits(relation->getDistance())));
    ui->pivotDistance->setValue(double(toDisplayUnits(relation->getPivotsDistance())));
    ui->probability->setValue(double(relation->getProbability()));
    ui->stdDev->setValue(double(relation->getStandardDeviation()));
    const QQuaternion rotation = relation->getRotation();
    ui->rotationX->setValue(double(rotation.x()));
    ui->rotationY->setValue(double(rotation.y()));
    ui->rotationZ->setValue(double(rotation.z()));
    ui->rotationW->setValue(double(rotation.scalar()));
    // Only x, y and z of the stored translation are shown. They are converted to display units as
    // one vector.
    const QVector3D translation = toDisplayUnits(relation->getTranslation().toVector3D());
    ui->translationX->setValue(double(translation.x()));
    ui->translationY->setValue(double(translation.y()));
    ui->translationZ->setValue(double(translation.z()));
}
