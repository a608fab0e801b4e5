#pragma once

#include <QLineEdit>

// One dotted part of an IP address in the address dialog: at most three
// characters, digits or "*". Typing "." moves on to the next part of the
// same address instead of entering the dot, so that the parts joined with
// dots never hold a dot of their own.
class CIPPartEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CIPPartEdit(QWidget* parent = nullptr);

    // The part that "." moves to; null for the last part of an address.
    void SetNextPart(CIPPartEdit* pNext) { m_pNext = pNext; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CIPPartEdit* m_pNext = nullptr;
};
