#pragma once

#include <QWizardPage>

class CDirectory;
class CPermissionBoxes;

// The account wizard's rights page: the six rights of the home folder,
// downloading and listing granted at first.
class CWizardPage4 : public QWizardPage
{
    Q_OBJECT

public:
    explicit CWizardPage4(QWidget* parent = nullptr);

    void CopyTo(CDirectory& folder) const;

private:
    CPermissionBoxes* m_pRights;
};
