#pragma once

#include <QWidget>

class CUser;
class QLineEdit;
class QPlainTextEdit;

// The notes tab of the account page: the user's full name and free notes.
class CAccountPage4 : public QWidget
{
    Q_OBJECT

public:
    explicit CAccountPage4(QWidget* parent = nullptr);

    // Null: both fields empty.
    void Show(const CUser* pUser);
    void CopyTo(CUser& user) const;

signals:
    // Also emitted while Show fills the notes.
    void Edited();

private:
    QLineEdit* m_pFullName;
    QPlainTextEdit* m_pNotes;
};
