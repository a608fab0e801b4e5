#pragma once

#include <QDialog>
#include <array>

class CIPPartEdit;
class QCheckBox;
class QLabel;
class QWidget;

// The dialog for one entry of the IP filter: a start address in four boxes
// and, with "設定區段 IP " on, an end address in four more. The parts are
// not checked: empty or out-of-range parts are taken as typed, and "*"
// makes a wildcard pattern.
class CAddIPDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Purpose
    {
        Add,
        Edit
    };

    // The texts are split at "." into the boxes; the range is on when `end`
    // is neither empty nor `start`.
    CAddIPDlg(Purpose purpose, const QString& start, const QString& end, QWidget* parent = nullptr);

    // The start parts joined with dots.
    QString StartAddress() const;
    // The end parts joined with dots; empty while the range is off.
    QString EndAddress() const;

private:
    using Parts = std::array<CIPPartEdit*, 4>;

    Parts NewAddressParts(const QString& namePrefix);
    QWidget* NewAddressRow(const Parts& parts);
    // On, it shows the end row with a copy of the start parts; off, it
    // hides the end row and the dialog shrinks.
    void SetRangeShown(bool bShown);
    static void SetParts(const Parts& parts, const QString& address);
    static QString JoinParts(const Parts& parts);

    Parts m_StartParts;
    Parts m_EndParts;
    QLabel* m_pEndLabel;
    QWidget* m_pEndRow;
    QCheckBox* m_pRange;
};
