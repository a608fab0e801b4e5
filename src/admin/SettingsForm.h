#pragma once

#include "foundation/AppSettings.h"

#include <QObject>
#include <QStringView>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The controls of a configuration tab, each bound to a key of the Settings
// section of Tarvex.ini. Every control has a field that holds its value as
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

    // `key` must live as long as the form (a literal).
    void Bind(QWidget* pControl, QStringView key, Kind kind);
    // Controls made and bound at once, each with its control id and a
    // descriptive object name.
    QCheckBox* NewCheckBox(const QString& text, int nControlId, const QString& name,
                           QStringView key);
    QLineEdit* NewNumberEdit(int nControlId, const QString& name, QStringView key,
                             Kind kind = Kind::Integer);
    QComboBox* NewDropDownList(const QStringList& items, int nControlId, const QString& name,
                               QStringView key);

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
    void AppendFields(QList<CAppSettings::NamedText>& rValues) const;

signals:
    // The operator changed the control (typing, a click, a choice).
    void Edited(QWidget* pControl);

private:
    struct Binding
    {
        QWidget* pControl;
        QStringView key;
        Kind kind;
        QString strField;
    };

    void WatchEdits(QWidget* pControl);
    void ReportEdit(QWidget* pControl);
    // False when the control holds no number where one belongs.
    static bool ReadControl(Binding& rBinding);
    Binding* Find(QStringView key);
    const Binding* Find(QStringView key) const;

    std::vector<Binding> m_Bindings;
    bool m_bShowing = false;
};
