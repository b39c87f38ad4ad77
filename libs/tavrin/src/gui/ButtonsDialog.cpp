#include "gui/ButtonsDialog.h"

#include "ui_ButtonsDialog.h"

ButtonsDialog::ButtonsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ButtonsDialog)
{
    // The generated form names the dialog unless it has a name, and connects slots by name.
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ButtonsDialog::~ButtonsDialog()
{
    delete ui;
}

void ButtonsDialog::addWidget(QWidget* widget)
{
    if (!widget)
        return;
    ui->gridLayout_2->addWidget(widget);
}
