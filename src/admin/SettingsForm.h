#pragma once

#include "foundation/AppSettings.h"

#include <QObject>
#include <QStringView>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The controls of a configuration tab, each bound to a key of Tarvex.ini
// (of the Settings section unless the binding names another); a key names
// one control of a form, whatever its section. Every control has a field that holds its value as
// the file holds it ("21", "1", "default"): reading copies the controls
// into the fields, showing copies the fields into the controls, and the
// fields are what gets saved.
//
// Threads: main thread only.
class CSettingsForm : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Integer,  // a QLineEdit holding a number
        Unsigned, // the same, for a count that cannot be negative
        Text,     // a QLineEdit, a QPlainTextEdit or an editable QComboBox
        Check,    // a QCheckBox, "1" when set
        ListIndex // a drop-down QComboBox, the index of its choice
    };

    explicit CSettingsForm(QObject* parent = nullptr);

    // `key` and `section` must live as long as the form (literals).
    void Bind(QWidget* pControl, QStringView key, Kind kind, QStringView section = u"Settings");
    // Controls made and bound at once, each with its control id and a
    // descriptive object name.
    QCheckBox* NewCheckBox(const QString& text, int nControlId, const QString& name,
                           QStringView key, QStringView section = u"Settings");
    QLineEdit* NewNumberEdit(int nControlId, const QString& name, QStringView key,
                             Kind kind = Kind::Integer);
    // A port, 0 to 65535: a larger number cannot be typed.
    QLineEdit* NewPortEdit(int nControlId, const QString& name, QStringView key,
                           QStringView section);
    QComboBox* NewDropDownList(const QStringList& items, int nControlId, const QString& name,
                               QStringView key, QStringView section = u"Settings");

    // Fills the fields from the file.
    void LoadFields(const CAppSettings& settings);
    // Without reporting the controls as edited.
    void ShowFields();
    // Copies every control into its field. A number that is empty or does
    // not parse leaves its field as it was; when it is `pEdited`, the
    // operator is told that a number is wanted.
    void ReadControls(const QWidget* pEdited);

    QString Field(QStringView key) const;
    int Number(QStringView key) const;
    void SetField(QStringView key, const QString& strValue);
    void SetNumber(QStringView key, int nValue);

    // Every field, to be written to the file.
    void AppendFields(QList<CAppSettings::SectionText>& rValues) const;

signals:
    // The operator changed the control (typing, a click, a choice).
    void Edited(QWidget* pControl);

private:
    struct Binding
    {
        QWidget* pControl;
        QStringView section;
        QStringView key;
        Kind kind;
        QString strField;
    };

    QLineEdit* BindNumberEdit(QLineEdit* pEdit, QStringView key, Kind kind, QStringView section);
    void WatchEdits(QWidget* pControl);
    void ReportEdit(QWidget* pControl);
    // False when the control holds no number where one belongs.
    static bool ReadControl(Binding& rBinding);
    Binding* Find(QStringView key);
    const Binding* Find(QStringView key) const;

    std::vector<Binding> m_Bindings;
    bool m_bShowing = false;
};
