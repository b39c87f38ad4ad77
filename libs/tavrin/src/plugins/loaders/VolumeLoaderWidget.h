#pragma once

#include "commands/ICommand.h"
#include "commands/ICommandVocabulary.h"

#include <QWidget>
#include <memory>

class GuiHelper;
class QJsonObject;

namespace Ui {
class VolumeLoaderWidget;
}

// The parameters of a raw voxel volume (grid size, voxel ratio, sample layout, added value) as a
// form bound to the command receiver "volumeloader"; it can be filled from a JSON settings object.
class VolumeLoaderWidget : public QWidget, public ICommand, public ICommandVocabulary
{
    Q_OBJECT
public:
    explicit VolumeLoaderWidget(QWidget* parent = nullptr);
    ~VolumeLoaderWidget() override;

    QVariant processCommand(const Command& command) override;
    QString getName() override;
    bool acceptsKey(const QString& verb, const QString& key) override;
    CommandValueKind valueKind(const QString& verb, const QString& key) override;
    QStringList settingKeys() override;

    int getSizeX() const;
    int getSizeY() const;
    int getSizeZ() const;
    float getRatioX() const;
    float getRatioY() const;
    float getRatioZ() const;
    int getBytesPerVoxel() const;
    int getUsedBits() const;
    int getSkipBytes() const;
    bool isLittleEndian() const;
    bool isSigned() const;
    int getAddValue() const;

    void loadSettings(QJsonObject* settings);

signals:
    QVariant sendCommand(const Command& command) override;

private:
    std::unique_ptr<Ui::VolumeLoaderWidget> ui;
    std::unique_ptr<GuiHelper> guiHelper;
};
