/*
 * Leads the operator through the setup pages and gathers the answers into one CSetupChoice. The
 * constructor builds all the pages at once, so Choice can read each control even if its page was
 * skipped. The answer on the connection page decides both the route in nextId and which passive
 * settings Choice returns.
 */
#include "admin/SetupWizardSheet.h"

#include "admin/IdentifiedControls.h"
#include "admin/WizardLook.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {
// The Address setting of the two modes that name no address.
const QString NoPassiveAddress = u"default"_s;
// IsExternalAddressSetting compares with this same text, so the two must change together.
const QString ExternalServerAddress = u"由外部伺服器取得"_s;
constexpr int DirectMinPassivePort = 1024;
constexpr int DirectMaxPassivePort = 65535;
} // namespace

CSetupWizardSheet::CSetupWizardSheet(QWidget* parent) : QWizard(parent)
{
    setObjectName(u"setupWizard"_s);
    setWindowTitle(u"Tarvex 系統設定精靈"_s);
    SetWizardLook(*this);
    setPage(WelcomePage, BuildWelcomePage());
    setPage(PortPage, BuildPortPage());
    setPage(ConnectionPage, BuildConnectionPage());
    setPage(PortMappingPage, BuildPortMappingPage());
    setPage(FinishPage, BuildFinishPage());
    setStartId(WelcomePage);
}

int CSetupWizardSheet::nextId() const
{
    switch (currentId()) {
    case WelcomePage:
        return PortPage;
    case PortPage:
        return ConnectionPage;
    case ConnectionPage:
        return IsRouted() ? PortMappingPage : FinishPage;
    case PortMappingPage:
        return FinishPage;
    // An id of -1 tells QWizard that no page follows, which makes the finish page the last.
    default:
        return -1;
    }
}

bool CSetupWizardSheet::validateCurrentPage()
{
    switch (currentId()) {
    case PortPage:
        return HoldsNumber(*m_pPort);
    case PortMappingPage:
        return HoldsNumber(*m_pMinPort) && HoldsNumber(*m_pMaxPort);
    default:
        return true;
    }
}

// An empty text does not parse either, so it also keeps the operator on the page.
bool CSetupWizardSheet::HoldsNumber(QLineEdit& edit)
{
    bool bNumber = false;
    edit.text().toInt(&bNumber);
    if (!bNumber) {
        TellNumberWanted(edit);
    }
    return bNumber;
}

void CSetupWizardSheet::initializePage(int nId)
{
    QWizard::initializePage(nId);
    // A port that is not a number reads as 0 here.
    if (nId == PortMappingPage)
        m_pMappingLine->setText(u"請參考您的網路設備說明書，將通訊埠 %1 對應到您的電腦。"_s.arg(
            m_pPort->text().toInt()));
}

bool CSetupWizardSheet::IsRouted() const
{
    return m_pRouted->isChecked();
}

CSetupChoice CSetupWizardSheet::Choice() const
{
    CSetupChoice choice;
    choice.nPort = m_pPort->text().toInt();
    choice.bRunAccountWizard = m_pRunAccountWizard->isChecked();
    // A direct connection ignores the mapping page: if 50000 to 50100 was typed there before the
    // operator went back and chose direct, the result is still 1024 to 65535.
    if (!IsRouted()) {
        choice.strAddress = NoPassiveAddress;
        choice.nMinPassivePort = DirectMinPassivePort;
        choice.nMaxPassivePort = DirectMaxPassivePort;
        return choice;
    }
    choice.strAddress = m_pOwnAddress->isChecked() ? m_pAddress->text() : ExternalServerAddress;
    choice.nMinPassivePort = m_pMinPort->text().toInt();
    choice.nMaxPassivePort = m_pMaxPort->text().toInt();
    return choice;
}
