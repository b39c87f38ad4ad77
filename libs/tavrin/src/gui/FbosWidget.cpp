/*
 * Fills a combo box with the label keys or, when List All is checked or no labels were given, with
 * the core's frame buffer names sorted. The chosen entry maps back to a frame buffer name through
 * fboLabels. Each selection rebuilds one radio button per texture of that frame buffer, with the
 * first one checked, and emits fboChanged with the name and attachment number. Checking another
 * button emits again.
 */
#include "gui/FbosWidget.h"

#include "ui_FbosWidget.h"

#include "core/Tavrin.h"

#include <QOpenGLFramebufferObject>
#include <QRadioButton>
#include <QSignalBlocker>

FbosWidget::FbosWidget(Tavrin* core, QMap<QString, QString> fboLabels, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::FbosWidget)
    , core(core)
    , fboLabels(fboLabels)
{
    ui->setupUi(this);
    connect(ui->fbo, &QComboBox::currentTextChanged, this, &FbosWidget::selectionChanged);
    connect(ui->listAllFbos, &QCheckBox::stateChanged, this, &FbosWidget::refresh);
    refresh();
}

FbosWidget::~FbosWidget()
{
    delete ui;
}

void FbosWidget::refresh()
{
    // Refilling passes through an empty list; that is not a selection of its own. The refilled
    // list is announced once, even when its first entry is the one shown before: the attachment
    // buttons start again from 0.
    {
        const QSignalBlocker blocker(ui->fbo);
        ui->fbo->clear();
        if (!ui->listAllFbos->isChecked() && !fboLabels.isEmpty()) {
            ui->fbo->addItems(fboLabels.keys());
        } else {
            QStringList names = core->getFBOsList();
            names.sort(Qt::CaseSensitive);
            ui->fbo->addItems(names);
        }
    }
    if (ui->fbo->count() > 0)
        selectionChanged();
}

void FbosWidget::setFbo(QString name)
{
    if (ui->fbo->findText(name) >= 0)
        ui->fbo->setCurrentText(name);
}

void FbosWidget::selectionChanged()
{
    listAttachments();
    emit fboChanged(getSelectedFbo(), getSelectedAttachment());
}

QString FbosWidget::getSelectedFbo()
{
    const QString text = ui->fbo->currentText();
    // A label maps to its frame buffer name; text that is not a label, as when all are listed,
    // comes back as it is.
    return fboLabels.value(text, text);
}

int FbosWidget::getSelectedAttachment()
{
    for (QObject* child : ui->attachmentsGroup->children()) {
        auto* button = qobject_cast<QRadioButton*>(child);
        if (button && button->isChecked())
            return button->text().toInt();
    }
    return 0;
}

void FbosWidget::listAttachments()
{
    QOpenGLFramebufferObject* framebuffer = core->fbo(getSelectedFbo());
    // Without such a frame buffer the previous buttons stay.
    if (!framebuffer)
        return;
    const int attachmentCount = framebuffer->textures().size();
    // Each deletion removes the child from the group, so the loop ends when no widget child is
    // left.
    while (QWidget* old = ui->attachmentsGroup->findChild<QWidget*>())
        delete old;
    for (int index = 0; index < attachmentCount; ++index) {
        auto* button = new QRadioButton(QString::number(index), ui->attachmentsGroup);
        // Checked before its toggled connection exists, so building the buttons emits nothing;
        // selectionChanged announces once afterwards.
        button->setChecked(index == 0);
        ui->attachmentsLayout->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                emit fboChanged(getSelectedFbo(), getSelectedAttachment());
        });
    }
}
