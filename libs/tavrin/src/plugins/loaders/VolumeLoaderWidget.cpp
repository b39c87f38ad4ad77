#include "plugins/loaders/VolumeLoaderWidget.h"

#include "commands/GuiHelper.h"
#include "ui_VolumeLoaderWidget.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {

// A JSON number truncated towards zero; numbers beyond int are pinned to its ends, so the
// control's own range clamps them like any other value.
int truncatedNumber(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(std::trunc(number));
}

// A JSON integer: a number that is not a whole number (or not within int) reads as 0.
int wholeNumber(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (number != std::trunc(number) || number > double(std::numeric_limits<int>::max())
        || number < double(std::numeric_limits<int>::min()))
        return 0;
    return int(number);
}

} // namespace

VolumeLoaderWidget::VolumeLoaderWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::VolumeLoaderWidget>())
    , guiHelper(std::make_unique<GuiHelper>())
{
    // The generated form names the widget only when it has no name yet.
    ui->setupUi(this);
    guiHelper->bindGui(this, this, QSet<QWidget*>(), QSet<QString>());
    connect(guiHelper.get(), &GuiHelper::sendCommand, this, &VolumeLoaderWidget::sendCommand, Qt::DirectConnection);
}

VolumeLoaderWidget::~VolumeLoaderWidget() = default;

QString VolumeLoaderWidget::getName()
{
    return "volumeloader";
}

bool VolumeLoaderWidget::acceptsKey(const QString& verb, const QString& key)
{
    return GuiHelper::namesControl(this, verb, key);
}

CommandValueKind VolumeLoaderWidget::valueKind(const QString& verb, const QString& key)
{
    return GuiHelper::controlKind(this, verb, key);
}

// The form's controls hold every setting.
QStringList VolumeLoaderWidget::settingKeys()
{
    return GuiHelper::settingKeys(this);
}

QVariant VolumeLoaderWidget::processCommand(const Command& command)
{
    QVariant answer;
    guiHelper->answerFormCommand(this, this, command, answer);
    return answer;
}

int VolumeLoaderWidget::getSizeX() const { return ui->sizeX->value(); }
int VolumeLoaderWidget::getSizeY() const { return ui->sizeY->value(); }
int VolumeLoaderWidget::getSizeZ() const { return ui->sizeZ->value(); }
float VolumeLoaderWidget::getRatioX() const { return float(ui->ratioX->value()); }
float VolumeLoaderWidget::getRatioY() const { return float(ui->ratioY->value()); }
float VolumeLoaderWidget::getRatioZ() const { return float(ui->ratioZ->value()); }
int VolumeLoaderWidget::getBytesPerVoxel() const { return ui->bytesPerVoxel->value(); }
int VolumeLoaderWidget::getUsedBits() const { return ui->usedBits->value(); }
int VolumeLoaderWidget::getSkipBytes() const { return ui->skipBytes->value(); }
bool VolumeLoaderWidget::isLittleEndian() const { return ui->littleEndian->isChecked(); }
bool VolumeLoaderWidget::isSigned() const { return ui->isSigned->isChecked(); }
int VolumeLoaderWidget::getAddValue() const { return ui->addValue->value(); }

// The values go straight into the controls, so each control that changes emits its own change
// signal (the check boxes then send their "set").
void VolumeLoaderWidget::loadSettings(QJsonObject* settings)
{
    if (!settings)
        return;
    if (settings->contains("size")) {
        const QJsonObject size = settings->value("size").toObject();
        ui->sizeX->setValue(truncatedNumber(size.value("x")));
        ui->sizeY->setValue(truncatedNumber(size.value("y")));
        ui->sizeZ->setValue(truncatedNumber(size.value("z")));
    }
    if (settings->contains("ratio")) {
        const QJsonObject ratio = settings->value("ratio").toObject();
        ui->ratioX->setValue(ratio.value("x").toDouble());
        ui->ratioY->setValue(ratio.value("y").toDouble());
        ui->ratioZ->setValue(ratio.value("z").toDouble());
    }
    if (settings->contains("bytesPerVoxel"))
        ui->bytesPerVoxel->setValue(wholeNumber(settings->value("bytesPerVoxel")));
    if (settings->contains("usedBits"))
        ui->usedBits->setValue(wholeNumber(settings->value("usedBits")));
    if (settings->contains("skipBytes"))
        ui->skipBytes->setValue(wholeNumber(settings->value("skipBytes")));
    if (settings->contains("isLittleEndian"))
        ui->littleEndian->setChecked(settings->value("isLittleEndian").toBool());
    if (settings->contains("isSigned"))
        ui->isSigned->setChecked(settings->value("isSigned").toBool());
    if (settings->contains("addValue"))
        ui->addValue->setValue(wholeNumber(settings->value("addValue")));
}
