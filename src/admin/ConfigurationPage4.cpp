/*
 * Builds the tab for the protocol extensions and TLS, and decides when an edit there is ready to
 * be saved. The controls are bound to a settings form, whose edit signal passes through OnEdited
 * to the page; the page answers by calling ReadControls. The implicit port takes a path of its
 * own: OnEdited holds it back, and FinishImplicitPort passes it on once typing is over and the
 * number differs from the control port. Missing or incomplete certificate settings are only
 * pointed out, by colour or by a warning, and do not stop the save.
 */
#include "admin/ConfigurationPage4.h"

#include "admin/ExtensionsControlIds.h"
#include "admin/IdentifiedControls.h"
#include "admin/UserPrompts.h"
#include "controls/WidgetColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
using Kind = CSettingsForm::Kind;
namespace Id = ExtensionsControl;

constexpr QStringView kTls = u"TLS";
// The port is bound, read and put back under this one name, so BuildTlsForm, ReadControls and
// FinishImplicitPort must all use it.
constexpr QStringView kImplicitPort = u"ImplicitPort";
// The explanations sit under the check box they explain, in line with its text.
constexpr int NoteIndent = 22;

QLabel* NewNote(const QString& text, int nIndent = NoteIndent)
{
    auto* pNote = new QLabel(text);
    // Without wrapping, a note would ask for the width of its whole text on one line.
    pNote->setWordWrap(true);
    pNote->setContentsMargins(nIndent, 0, 0, 4);
    return pNote;
}

QLabel* NewBuddyLabel(const QString& text, QWidget* pBuddy)
{
    auto* pLabel = new QLabel(text);
    // The "&" letter in a label moves the focus only when the label has a buddy. QFormLayout sets
    // none for a label made by the caller, so it is done here: Alt+C then reaches the certificate
    // edit.
    pLabel->setBuddy(pBuddy);
    return pLabel;
}

// Only an absolute path is taken for an existing file: the server does not
// run in the window's working folder.
bool NamesExistingFile(const QString& path)
{
    // "server.pem" is refused even if such a file lies in the working folder, and so is the path
    // of a folder; a link that leads to a file is accepted.
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile();
}
} // namespace

CConfigurationPage4::CConfigurationPage4(const CAppSettings& settings,
                                         std::function<int()> controlPort, QWidget* parent)
    : QWidget(parent), m_ControlPort(std::move(controlPort))
{
    setObjectName(u"extensionsTab"_s);
    auto* pLayout = new QHBoxLayout(this);
    auto* pLeft = new QVBoxLayout;
    pLeft->addWidget(BuildProtocolGroup());
    pLeft->addStretch();
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(BuildTlsGroup());
    pRight->addStretch();
    pLayout->addLayout(pLeft, 2);
    pLayout->addLayout(pRight, 3);

    // The groups are built by now, so every control is bound before the form is loaded and shown.
    // The edit signal is connected last: whatever the form emits while it fills the controls is
    // not taken for an edit and starts no save.
    m_Form.LoadFields(settings);
    m_Form.ShowFields();
    connect(&m_Form, &CSettingsForm::Edited, this, &CConfigurationPage4::OnEdited);
}

QWidget* CConfigurationPage4::BuildProtocolGroup()
{
    auto* pGroup = new QGroupBox(u"通訊協定"_s);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(m_Form.NewCheckBox(u"啟用新式 FTP 命令與回應"_s, Id::EnableExtensions,
                                          u"enableExtensionsCheck"_s, u"EnableExtensions"));
    pLayout->addWidget(NewNote(u"提供 EPSV、EPRT、MLSD、MLST、MFMT、HASH 等命令，"
                               u"MDTM 以 UTC 時間讀取與設定，其他回應也依照現行的 RFC。"
                               u"關閉時，伺服器的命令與回應維持原有的方式。"_s));
    pLayout->addWidget(m_Form.NewCheckBox(u"同時接受 IPv6 連線"_s, Id::ListenIPv6,
                                          u"listenIpv6Check"_s, u"ListenIPv6"));
    pLayout->addWidget(NewNote(u"伺服器在 IPv4 與 IPv6 位址上都接受連線，IPv4 用戶端不受影響。"
                               u"IPv6 用戶端一律以 EPSV、EPRT 傳輸資料，不必另外啟用新式命令。"_s));
    return pGroup;
}

QWidget* CConfigurationPage4::BuildTlsGroup()
{
    auto* pGroup = new QGroupBox(u"TLS 安全連線"_s);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addLayout(BuildTlsForm());
    // No indent here: this note explains the form above it, not a check box.
    pLayout->addWidget(NewNote(u"設定憑證與私密金鑰後，用戶端可以用 AUTH TLS 將連線加密；"
                               u"隱含式通訊埠供一連上就直接加密的用戶端使用。"_s,
                               0));
    pLayout->addWidget(m_Form.NewCheckBox(u"資料連線必須沿用控制連線的 TLS 工作階段"_s,
                                          Id::RequireSessionReuse, u"sessionReuseCheck"_s,
                                          u"RequireSessionReuse", kTls));
    pLayout->addWidget(NewNote(u"可防止他人搶先連上被動模式的通訊埠；"
                               u"只有無法沿用工作階段的舊用戶端才需要關閉。"_s));
    pLayout->addWidget(m_Form.NewCheckBox(u"使用核心 TLS 卸載（系統支援時）"_s, Id::KernelOffload,
                                          u"kernelOffloadCheck"_s, u"KernelOffload", kTls));
    pLayout->addWidget(NewNote(u"由 Linux 核心負責加密檔案傳輸，可減輕處理器的負擔。"_s));
    return pGroup;
}

QLayout* CConfigurationPage4::BuildTlsForm()
{
    m_pCertificate = NewFileEdit(Id::CertificateFile, u"certificateFileEdit"_s, u"CertificateFile");
    m_pKey = NewFileEdit(Id::KeyFile, u"keyFileEdit"_s, u"KeyFile");
    // The entry that demands no encryption must stay first, because WarnIfFilesMissing takes index
    // 0 for "no requirement".
    m_pRequire = m_Form.NewDropDownList(
        {u"不強制（由用戶端決定）"_s, u"登入必須加密"_s, u"登入與所有資料連線都必須加密"_s},
        Id::Require, u"requireTlsList"_s, u"Require", kTls);
    m_pImplicitPort =
        m_Form.NewPortEdit(Id::ImplicitPort, u"implicitPortEdit"_s, kImplicitPort, kTls);
    // The number is judged when Enter is pressed or the box loses the focus, not at each key. On
    // the way to 2121 the box holds 21, which would be refused at once if the control port is 21.
    connect(m_pImplicitPort, &QLineEdit::editingFinished, this,
            &CConfigurationPage4::FinishImplicitPort);
    auto* pPortRow = new QHBoxLayout;
    pPortRow->addWidget(m_pImplicitPort);
    pPortRow->addWidget(new QLabel(u"（0 表示不使用）"_s));
    pPortRow->addStretch();

    auto* pForm = new QFormLayout;
    pForm->addRow(
        NewBuddyLabel(u"憑證檔案(&C)："_s, m_pCertificate),
        FileRow(m_pCertificate,
                NewBrowseButton(u"瀏覽(&B)..."_s, Id::BrowseCertificate,
                                u"browseCertificateButton"_s, m_pCertificate, u"選擇憑證檔案"_s,
                                u"憑證檔 (*.pem *.crt *.cer);;所有檔案 (*)"_s)));
    pForm->addRow(
        NewBuddyLabel(u"私密金鑰檔案(&K)："_s, m_pKey),
        FileRow(m_pKey,
                NewBrowseButton(u"瀏覽(&R)..."_s, Id::BrowseKey, u"browseKeyButton"_s, m_pKey,
                                u"選擇私密金鑰檔案"_s, u"金鑰檔 (*.pem *.key);;所有檔案 (*)"_s)));
    pForm->addRow(NewBuddyLabel(u"加密要求(&Q)："_s, m_pRequire), m_pRequire);
    pForm->addRow(NewBuddyLabel(u"隱含式 TLS 通訊埠(&I)："_s, m_pImplicitPort), pPortRow);
    return pForm;
}

// A path that names no existing file shows in red, and is still saved: the
// file may be put in place later.
QLineEdit* CConfigurationPage4::NewFileEdit(int nControlId, const QString& name, QStringView key)
{
    auto* pEdit = Identified(new QLineEdit, nControlId, name);
    m_Form.Bind(pEdit, key, Kind::Text, kTls);
    // The normal colour comes from the tab's palette, since the edit's own text colour may already
    // be red from an earlier path. An empty path means that no file is set and keeps the normal
    // colour.
    const auto mark = [this, pEdit](const QString& path) {
        SetWidgetColor(*pEdit, QPalette::Text,
                       path.isEmpty() || NamesExistingFile(path) ? palette().color(QPalette::Text)
                                                                 : QColor(Qt::red));
    };
    // Connected before the constructor shows the loaded fields, so a stored path is coloured from
    // the start as well.
    connect(pEdit, &QLineEdit::textChanged, this, mark);
    return pEdit;
}

QLayout* CConfigurationPage4::FileRow(QLineEdit* pEdit, QWidget* pBrowse)
{
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pEdit, 1);
    pRow->addWidget(pBrowse);
    return pRow;
}

// A chosen file replaces the path, which saves it as typing would.
QWidget* CConfigurationPage4::NewBrowseButton(const QString& text, int nControlId,
                                              const QString& name, QLineEdit* pEdit,
                                              const QString& caption, const QString& filter)
{
    auto* pBrowse = Identified(new QPushButton(text), nControlId, name);
    connect(pBrowse, &QPushButton::clicked, this, [this, pEdit, caption, filter] {
        const QString path = CUserPrompts::AskOpenFileName(this, caption, pEdit->text(), filter);
        // An empty answer leaves the present path alone.
        if (!path.isEmpty())
            pEdit->setText(QDir::cleanPath(path));
    });
    return pBrowse;
}

void CConfigurationPage4::ReadControls(const QWidget* pEdited)
{
    // The whole form is read whichever control was edited, so a refused port may still stand in
    // its box. With control port 21, a held 990 and 21 in the box, the field becomes 21, clashes
    // and goes back to 990. The box itself is left as it is.
    const QString accepted = m_Form.Field(kImplicitPort);
    m_Form.ReadControls(pEdited);
    if (ClashesWithControlPort(m_Form.Number(kImplicitPort)))
        m_Form.SetField(kImplicitPort, accepted);
}

void CConfigurationPage4::OnEdited(QWidget* pControl)
{
    // The form reports this box too, but FinishImplicitPort alone decides when its number is
    // passed on.
    if (pControl == m_pImplicitPort)
        return;
    // The save is requested before the warning, so the chosen requirement is kept whatever the
    // operator does about the files.
    emit Edited(pControl);
    if (pControl == m_pRequire)
        WarnIfFilesMissing();
}

// The refused number gives way to the one held before, so the box shows
// what the server uses. Leaving the box untouched saves nothing.
void CConfigurationPage4::FinishImplicitPort()
{
    // Only typing sets this flag; setText clears it, so a number put in by the program is not
    // taken for an edit.
    if (!m_pImplicitPort->isModified())
        return;
    // Cleared before anything else happens: the warning below takes the focus away, which can
    // signal the end of editing a second time, and that call must find nothing to do.
    m_pImplicitPort->setModified(false);
    if (!ClashesWithControlPort(m_pImplicitPort->text().toInt())) {
        emit Edited(m_pImplicitPort);
        return;
    }
    // ReadControls never leaves a newly refused number in the field, so the field still holds the
    // earlier one to show.
    m_pImplicitPort->setText(m_Form.Field(kImplicitPort));
    CUserPrompts::ShowWarning(this, u"Quillon Tarvex"_s,
                              u"隱含式 TLS 通訊埠不可與命令連線通訊埠相同，請改用其他通訊埠。"_s);
    m_pImplicitPort->setFocus();
}

bool CConfigurationPage4::ClashesWithControlPort(int nPort) const
{
    // 0 turns the implicit port off and so clashes with nothing. With control port 21, only 21 is
    // refused.
    return nPort != 0 && nPort == m_ControlPort();
}

void CConfigurationPage4::WarnIfFilesMissing()
{
    // One empty path is enough for the warning, as TLS needs both files. Only the text counts
    // here; a path that names no file is marked red by its edit instead.
    if (m_pRequire->currentIndex() == 0 ||
        (!m_pCertificate->text().isEmpty() && !m_pKey->text().isEmpty()))
        return;
    CUserPrompts::ShowWarning(
        this, u"Quillon Tarvex"_s,
        u"要求加密連線時，必須同時設定憑證檔案與私密金鑰檔案。\n"
        u"兩者都設定之前，伺服器無法提供 TLS，用戶端將無法依照這項要求登入。"_s);
}
