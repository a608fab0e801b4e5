#pragma once

#include <QWizardPage>

// The account wizard's last page, with the watermark and no header.
class CWizardFinish : public QWizardPage
{
    Q_OBJECT

public:
    explicit CWizardFinish(QWidget* parent = nullptr);
};
