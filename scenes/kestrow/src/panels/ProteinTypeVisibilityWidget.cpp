/*
 * One row of the visibility panel, holding a type's side switches and its colour button, reports
 * user changes as signals that carry the type's id. User clicks on the switches become a side mask
 * through getVisibility, and the panel writes state back through setVisibility without any signal
 * going out. The colour dialog's choice updates the button and is then emitted.
 */
#include "panels/ProteinTypeVisibilityWidget.h"

#include "commands/GuiHelper.h"
#include "modeling/SceneRuleElement.h"
#include "ui_ProteinTypeVisibilityWidget.h"

#include <QCheckBox>
#include <QColorDialog>

ProteinTypeVisibilityWidget::ProteinTypeVisibilityWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ProteinTypeVisibilityWidget)
{
    ui->setupUi(this);
    connect(ui->typeColor, &QPushButton::clicked, this, &ProteinTypeVisibilityWidget::chooseColor);
    for (QCheckBox* box : {ui->zNegVisible, ui->zPosVisible, ui->xNegVisible, ui->xPosVisible})
        connect(box, &QCheckBox::stateChanged, this, [this, box]() {
            // Only a user's change reports; the panel's own writes come without focus.
            if (box->hasFocus())
                switchChanged();
        });
}

ProteinTypeVisibilityWidget::~ProteinTypeVisibilityWidget()
{
    delete ui;
}

void ProteinTypeVisibilityWidget::setType(SceneRuleElement* element)
{
    type = element;
    if (type)
        ui->typeName->setText(type->getName());
}

void ProteinTypeVisibilityWidget::setColor(QVector4D value)
{
    // Each channel is clamped to 0..1 and alpha is forced to 1, so (1.5, 0.2, -0.1) becomes (1.0,
    // 0.2, 0.0). An unchanged colour returns early and leaves the button's style alone.
    QColor next;
    next.setRgbF(qBound(0.0, double(value.x()), 1.0), qBound(0.0, double(value.y()), 1.0),
                 qBound(0.0, double(value.z()), 1.0), 1.0);
    if (next == color)
        return;
    color = next;
    GuiHelper::setBackgroundColor(ui->typeColor, color.name());
}

int ProteinTypeVisibilityWidget::getVisibility() const
{
    // Each checked switch ORs in its bit; with zNeg and xNeg checked the mask is 1 | 4 = 5.
    int mask = 0;
    if (ui->zNegVisible->isChecked())
        mask |= zNegBit;
    if (ui->zPosVisible->isChecked())
        mask |= zPosBit;
    if (ui->xNegVisible->isChecked())
        mask |= xNegBit;
    if (ui->xPosVisible->isChecked())
        mask |= xPosBit;
    return mask;
}

bool ProteinTypeVisibilityWidget::isInverse() const
{
    return false;
}

void ProteinTypeVisibilityWidget::setVisibility(int mask)
{
    ui->zNegVisible->setChecked(mask & zNegBit);
    ui->zPosVisible->setChecked(mask & zPosBit);
    ui->xNegVisible->setChecked(mask & xNegBit);
    ui->xPosVisible->setChecked(mask & xPosBit);
}

void ProteinTypeVisibilityWidget::setVisibility(int xPos, int xNeg, int, int, int zPos, int zNeg)
{
    // Only states 0 and 1 change a box; any other value, such as -1, leaves it as it is. The y
    // arguments are ignored.
    const auto apply = [](QCheckBox* box, int state) {
        if (state == 1 || state == 0)
            box->setChecked(state == 1);
    };
    apply(ui->xPosVisible, xPos);
    apply(ui->xNegVisible, xNeg);
    apply(ui->zPosVisible, zPos);
    apply(ui->zNegVisible, zNeg);
}

void ProteinTypeVisibilityWidget::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(color, this, QString());
    if (!chosen.isValid())
        return;
    // The stored colour becomes opaque through setColor, while the signal carries the dialog's own
    // alpha.
    const QVector4D value(float(chosen.redF()), float(chosen.greenF()), float(chosen.blueF()), float(chosen.alphaF()));
    setColor(value);
    emit proteinTypeColorChanged(typeId(), value);
}

void ProteinTypeVisibilityWidget::switchChanged()
{
    emit visibilityChanged(typeId(), getVisibility(), isInverse());
}

int ProteinTypeVisibilityWidget::typeId() const
{
    // Without a type the signals carry -1.
    return type ? type->getId() : -1;
}
