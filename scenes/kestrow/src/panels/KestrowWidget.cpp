#include "panels/KestrowWidget.h"

#include "ui_KestrowWidget.h"

#include "commands/GuiHelper.h"

KestrowWidget::KestrowWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::KestrowWidget)
    , guiHelper(new GuiHelper())
{
    ui->setupUi(this);
}

KestrowWidget::~KestrowWidget()
{
    delete ui;
    delete guiHelper;
}

void KestrowWidget::createFbosWidget(Tavrin*, QMap<QString, QString>) {}
void KestrowWidget::setColorPicker(ColorPicker picker)
{
    colorPicker = std::move(picker);
}
QVariant KestrowWidget::processCommand(const Command&)
{
    return QVariant();
}
QString KestrowWidget::getName()
{
    return "kestrow";
}
void KestrowWidget::applySetting(const QString&, const QVariant&) {}
void KestrowWidget::chooseBackgroundColor() {}
QVector4D KestrowWidget::colorToVector(const QColor&)
{
    return QVector4D();
}
