#pragma once

#include <QDialog>
#include <array>

class CIPPartEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

// The dialog for one entry of the IP filter. For IPv4: a start address in
// four boxes and, with "設定區段 IP " on, an end address in four more; the
// parts are not checked: empty or out-of-range parts are taken as typed,
// and "*" makes a wildcard pattern. For IPv6: one box for an address, a
// range (low-high) or a prefix (address/length), checked on "確定(&O)" with
// the filter's own rule (CanonicalIPv6Entry) and handed on in the spelling
// the server writes addresses in, so that the page's duplicate rule sees
// two spellings of one address as one.
class CAddIPDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose
    {
        Add,
        Edit
    };

    // An IPv4 entry's texts are split at "." into the boxes; the range is on
    // when `end` is neither empty nor `start`. An IPv6 entry opens with the
    // IPv6 choice and "start-end" (or start alone) in its box.
    CAddIPDlg(Purpose purpose, const QString& start, const QString& end, QWidget* parent = nullptr);

    // IPv4: the start parts joined with dots. IPv6: the low end, or the text
    // as typed while it is no IPv6 entry.
    QString StartAddress() const;
    // IPv4: the end parts joined with dots; empty while the range is off.
    // IPv6: the high end of a range; empty for an address or a prefix.
    QString EndAddress() const;

public slots:
    // Closes the dialog, unless the IPv6 box holds no IPv6 entry: that is
    // said, and the dialog stays open.
    void accept() override;

private:
    using Parts = std::array<CIPPartEdit*, 4>;

    Parts NewAddressParts(const QString& namePrefix);
    QWidget* NewAddressRow(const Parts& parts);
    QWidget* NewFamilyRow();
    // On, it shows the end row with a copy of the start parts; off, it
    // hides the end row and the dialog shrinks.
    void SetRangeShown(bool bShown);
    // Shows the rows of one family and hides the other's.
    void SetIPv6Shown(bool bIPv6);
    bool IsIPv6() const;
    static void SetParts(const Parts& parts, const QString& address);
    static QString JoinParts(const Parts& parts);

    Parts m_StartParts;
    Parts m_EndParts;
    QRadioButton* m_pIPv4;
    QRadioButton* m_pIPv6;
    QLabel* m_pStartLabel;
    QWidget* m_pStartRow;
    QLabel* m_pEndLabel;
    QWidget* m_pEndRow;
    QCheckBox* m_pRange;
    QLabel* m_pIPv6Label;
    QLineEdit* m_pIPv6Edit;
    QLabel* m_pIPv6Hint;
};
