#pragma once

#include <QDialog>

class QLineEdit;

// A dialog that asks for one line of text: a label, the field and the
// buttons "確定(&O)" and "取消(&C)".
class CSingleFieldDlg : public QDialog
{
    Q_OBJECT

public:
    CSingleFieldDlg(const QString& title, const QString& label, const QString& text,
                    QWidget* parent);

    QString Text() const;

private:
    QLineEdit* m_pField;
};
