#include "admin/SettingsForm.h"

#include "admin/IdentifiedControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr int NumberWidth = 70;

// Line breaks are CR LF in the file and in the greeting the server sends.
QString FromEditor(const QString& text)
{
    // The editor gives lines ending in a lone LF, so a, LF, b becomes a, CR LF, b; ToEditor undoes
    // this.
    return QString(text).replace(u'\n', u"\r\n"_s);
}

QString ToEditor(const QString& text)
{
    return QString(text).replace(u"\r\n"_s, u"\n"_s);
}

bool IsNumber(CSettingsForm::Kind kind)
{
    return kind == CSettingsForm::Kind::Integer || kind == CSettingsForm::Kind::Unsigned;
}

// A control that is none of the first three types is taken to be a QComboBox without a check, so
// Bind must not be given other widgets.
QString ControlText(const QWidget* pControl, CSettingsForm::Kind kind)
{
    if (const auto* pEdit = qobject_cast<const QLineEdit*>(pControl))
        return pEdit->text();
    if (const auto* pEditor = qobject_cast<const QPlainTextEdit*>(pControl))
        return FromEditor(pEditor->toPlainText());
    if (const auto* pCheck = qobject_cast<const QCheckBox*>(pControl))
        return pCheck->isChecked() ? u"1"_s : u"0"_s;
    const auto* pList = qobject_cast<const QComboBox*>(pControl);
    return kind == CSettingsForm::Kind::ListIndex ? QString::number(pList->currentIndex())
                                                  : pList->currentText();
}

// The reverse of ControlText: a ListIndex of "2" selects the third item, and a check box is set by
// exactly "1".
void ShowText(QWidget* pControl, CSettingsForm::Kind kind, const QString& text)
{
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        pEdit->setText(text);
    else if (auto* pEditor = qobject_cast<QPlainTextEdit*>(pControl))
        pEditor->setPlainText(ToEditor(text));
    else if (auto* pCheck = qobject_cast<QCheckBox*>(pControl))
        pCheck->setChecked(text == u"1");
    else if (kind == CSettingsForm::Kind::ListIndex)
        qobject_cast<QComboBox*>(pControl)->setCurrentIndex(text.toInt());
    else
        qobject_cast<QComboBox*>(pControl)->setEditText(text);
}
} // namespace

CSettingsForm::CSettingsForm(QObject* parent) : QObject(parent) {}

void CSettingsForm::Bind(QWidget* pControl, QStringView key, Kind kind, QStringView section)
{
    m_Bindings.push_back({pControl, section, key, kind, {}});
    WatchEdits(pControl);
}

QCheckBox* CSettingsForm::NewCheckBox(const QString& text, int nControlId, const QString& name,
                                      QStringView key, QStringView section)
{
    auto* pCheck = Identified(new QCheckBox(text), nControlId, name);
    Bind(pCheck, key, Kind::Check, section);
    return pCheck;
}

QLineEdit* CSettingsForm::NewNumberEdit(int nControlId, const QString& name, QStringView key,
                                        Kind kind)
{
    return BindNumberEdit(::NewNumberEdit(nControlId, name), key, kind, u"Settings");
}

QLineEdit* CSettingsForm::NewPortEdit(int nControlId, const QString& name, QStringView key,
                                      QStringView section)
{
    return BindNumberEdit(::NewPortEdit(nControlId, name), key, Kind::Integer, section);
}

QLineEdit* CSettingsForm::BindNumberEdit(QLineEdit* pEdit, QStringView key, Kind kind,
                                         QStringView section)
{
    pEdit->setFixedWidth(NumberWidth);
    Bind(pEdit, key, kind, section);
    return pEdit;
}

QComboBox* CSettingsForm::NewDropDownList(const QStringList& items, int nControlId,
                                          const QString& name, QStringView key, QStringView section)
{
    auto* pList = Identified(new QComboBox, nControlId, name);
    pList->addItems(items);
    Bind(pList, key, Kind::ListIndex, section);
    return pList;
}

void CSettingsForm::WatchEdits(QWidget* pControl)
{
    // The change signals of edits and lists also fire when code sets a value, hence the check in
    // ReportEdit; a check box's clicked signal does not follow setChecked.
    const auto report = [this, pControl] { ReportEdit(pControl); };
    if (auto* pEdit = qobject_cast<QLineEdit*>(pControl))
        connect(pEdit, &QLineEdit::textChanged, this, report);
    else if (auto* pEditor = qobject_cast<QPlainTextEdit*>(pControl))
        connect(pEditor, &QPlainTextEdit::textChanged, this, report);
    else if (auto* pCheck = qobject_cast<QCheckBox*>(pControl))
        connect(pCheck, &QCheckBox::clicked, this, report);
    else if (auto* pList = qobject_cast<QComboBox*>(pControl); pList && pList->isEditable())
        connect(pList, &QComboBox::editTextChanged, this, report);
    else if (pList)
        connect(pList, &QComboBox::currentIndexChanged, this, report);
}

void CSettingsForm::ReportEdit(QWidget* pControl)
{
    if (!m_bShowing)
        emit Edited(pControl);
}

void CSettingsForm::LoadFields(const CAppSettings& settings)
{
    for (Binding& binding : m_Bindings) {
        switch (binding.kind) {
        case Kind::Text:
            binding.strField = settings.GetString(binding.section, binding.key);
            break;
        case Kind::Check:
            binding.strField = settings.GetBool(binding.section, binding.key) ? u"1"_s : u"0"_s;
            break;
        default:
            binding.strField = QString::number(settings.GetInt(binding.section, binding.key));
            break;
        }
    }
}

void CSettingsForm::ShowFields()
{
    // The setters emit their signals before they return, so the flag must stay set until the last
    // control is filled.
    m_bShowing = true;
    for (const Binding& binding : m_Bindings)
        ShowText(binding.pControl, binding.kind, binding.strField);
    m_bShowing = false;
}

void CSettingsForm::ReadControls(const QWidget* pEdited)
{
    for (Binding& binding : m_Bindings) {
        // ReadControl stands first so that it runs for each binding; the message is limited to the
        // edited control, and a null pEdited gives none.
        if (!ReadControl(binding) && binding.pControl == pEdited)
            TellNumberWanted(*binding.pControl, binding.kind == Kind::Unsigned);
    }
}

bool CSettingsForm::ReadControl(Binding& rBinding)
{
    const QString text = ControlText(rBinding.pControl, rBinding.kind);
    if (!IsNumber(rBinding.kind)) {
        rBinding.strField = text;
        return true;
    }
    bool bNumber = false;
    const int nValue = text.toInt(&bNumber);
    // The number is written afresh, so "007" is stored as "7"; "" and "12a" leave the field alone.
    if (bNumber)
        rBinding.strField = QString::number(nValue);
    return bNumber;
}

QString CSettingsForm::Field(QStringView key) const
{
    const Binding* pBinding = Find(key);
    // An unbound key gives a null text, which Number turns into 0.
    return pBinding ? pBinding->strField : QString();
}

int CSettingsForm::Number(QStringView key) const
{
    return Field(key).toInt();
}

void CSettingsForm::SetField(QStringView key, const QString& strValue)
{
    if (Binding* pBinding = Find(key))
        pBinding->strField = strValue;
}

void CSettingsForm::SetNumber(QStringView key, int nValue)
{
    SetField(key, QString::number(nValue));
}

void CSettingsForm::AppendFields(QList<CAppSettings::SectionText>& rValues) const
{
    for (const Binding& binding : m_Bindings)
        rValues.append({binding.section, binding.key, binding.strField});
}

const CSettingsForm::Binding* CSettingsForm::Find(QStringView key) const
{
    // If a key is bound twice, the first binding is the one found.
    const auto found = std::find_if(m_Bindings.cbegin(), m_Bindings.cend(),
                                    [key](const Binding& binding) { return binding.key == key; });
    return found == m_Bindings.cend() ? nullptr : &*found;
}

CSettingsForm::Binding* CSettingsForm::Find(QStringView key)
{
    // Casting const away is allowed here because this overload is called on a form that is not
    // const.
    return const_cast<Binding*>(std::as_const(*this).Find(key));
}
