#pragma once

#include "admin/SetupChoice.h"

#include <QWizard>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The system setup wizard: the control port, then whether the machine
// reaches the Internet directly or through a router, and for a router the
// passive address and port range the router must pass on. Every run starts
// from the same proposals (port 21, a direct connection, the external
// server's address, ports 1024 to 65535), whatever the settings hold; the
// window takes Choice() after Finish.
//
// Threads: main thread only.
class CSetupWizardSheet : public QWizard
{
    Q_OBJECT

public:
    enum PageId
    {
        WelcomePage = 1,
        PortPage,
        ConnectionPage,
        PortMappingPage,
        FinishPage
    };

    explicit CSetupWizardSheet(QWidget* parent = nullptr);

    CSetupChoice Choice() const;

    int nextId() const override;
    bool validateCurrentPage() override;

protected:
    void initializePage(int nId) override;

private:
    QWizardPage* BuildWelcomePage();
    QWizardPage* BuildPortPage();
    QWizardPage* BuildConnectionPage();
    QWizardPage* BuildPortMappingPage();
    QWizardPage* BuildFinishPage();
    bool IsRouted() const;
    // False (after telling the operator) when `edit` holds no number.
    bool HoldsNumber(QLineEdit& edit);

    QLineEdit* m_pPort = nullptr;
    QRadioButton* m_pDirect = nullptr;
    QRadioButton* m_pRouted = nullptr;
    QLabel* m_pMappingLine = nullptr;
    QRadioButton* m_pExternalAddress = nullptr;
    QRadioButton* m_pOwnAddress = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QLineEdit* m_pMinPort = nullptr;
    QLineEdit* m_pMaxPort = nullptr;
    QCheckBox* m_pRunAccountWizard = nullptr;
};
