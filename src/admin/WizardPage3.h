#pragma once

#include <QWizardPage>

class QLineEdit;

// The account wizard's home folder page. Only an existing folder, given
// with its full path, is taken.
class CWizardPage3 : public QWizardPage
{
    Q_OBJECT

public:
    // `initialFolder`: the folder proposed.
    explicit CWizardPage3(const QString& initialFolder, QWidget* parent = nullptr);

    QString Folder() const;

    bool validatePage() override;

private:
    void Browse();

    QLineEdit* m_pFolder;
};
