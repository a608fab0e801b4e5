#pragma once

#include <QWidget>

class CUser;
class QLineEdit;
class QListWidget;

// The limits tab of the account page: the speed limits in KB/s, the quota and
// the used space in KB (the account keeps bytes: a remainder below 1 KB is
// not shown, and is dropped when the tab's values are stored), and the file
// name patterns the user may see.
class CAccountPage3 : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountPage3(QWidget* parent = nullptr);

    // Null: every field empty.
    void Show(const CUser* pUser);
    // A number box left empty keeps the account's value.
    void CopyTo(CUser& user) const;

signals:
    void Edited();

private:
    QWidget* BuildSpeedGroup();
    QWidget* BuildSpaceGroup();
    QWidget* BuildFilterGroup();
    QLineEdit* NewNumberBox(const QString& name, int nControlId, int nDigits);
    void AddPattern();
    void RemovePattern();

    QLineEdit* m_pDownload;
    QLineEdit* m_pUpload;
    QLineEdit* m_pQuota;
    QLineEdit* m_pUsed;
    QListWidget* m_pPatterns;
};
