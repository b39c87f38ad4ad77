#pragma once

#include <QDialog>

namespace Ui {
class ButtonsDialog;
}

// A dialog that shows the widgets a caller adds above OK and Cancel. OK accepts, Cancel rejects;
// the added widgets become children of the dialog and go with it.
class ButtonsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ButtonsDialog(QWidget* parent = nullptr);
    ~ButtonsDialog() override;

    void addWidget(QWidget* widget);

private:
    Ui::ButtonsDialog* ui;
};
