#pragma once

#include <QLabel>
#include <QUrl>

// Link text: underlined blue with a hand cursor. A click sends its command
// id when it has one (CommandTriggered), else opens its address with the
// desktop's handler.
class CStaticLink : public QLabel
{
    Q_OBJECT

public:
    explicit CStaticLink(const QString& text = QString(), QWidget* parent = nullptr);

    void SetCommandId(int commandId) { m_nCommandId = commandId; }
    void SetAddress(const QUrl& address) { m_Address = address; }

signals:
    void CommandTriggered(int commandId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nCommandId = 0; // 0: none
    QUrl m_Address;
};
