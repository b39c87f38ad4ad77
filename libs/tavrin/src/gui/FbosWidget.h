#pragma once

// A small form to pick one of the core's frame buffers and one of its colour attachments; the
// pick is announced through fboChanged. It shows either friendly labels that stand for frame
// buffer names, or every registered frame buffer ("List All").

#include <QMap>
#include <QString>
#include <QWidget>

class Tavrin;

namespace Ui {
class FbosWidget;
}

class FbosWidget : public QWidget
{
    Q_OBJECT
public:
    FbosWidget(Tavrin* core, QMap<QString, QString> fboLabels, QWidget* parent = nullptr);
    ~FbosWidget() override;

    void refresh();
    // Selects the entry with this text (a label, or a frame buffer name when all are listed).
    void setFbo(QString name);

signals:
    void fboChanged(QString fbo, int attachment);

private:
    QString getSelectedFbo();
    int getSelectedAttachment();
    void listAttachments();
    void selectionChanged();

    Ui::FbosWidget* ui;
    Tavrin* core;
    QMap<QString, QString> fboLabels;
};
