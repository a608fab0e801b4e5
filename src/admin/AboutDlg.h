#pragma once

#include <QDialog>

// The about box: the application's icon, the product's name, the build's
// version and an OK button.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
