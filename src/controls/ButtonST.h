#pragma once

#include <QAbstractButton>
#include <QUrl>

// A picture button (QAbstractButton's icon at its icon size) with a hand
// cursor that opens its web address with the desktop's handler when clicked.
class CButtonST : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CButtonST(QWidget* parent = nullptr);

    void SetAddress(const QUrl& address) { m_Address = address; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_Address;
};
