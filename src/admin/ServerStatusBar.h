#pragma once

#include <QStatusBar>

class QLabel;

// The main window's status bar: the server's state text, the received and
// sent byte totals, and two lamps (green and grey while the server runs,
// grey and red while it is stopped). Each lamp label carries its colour's
// name in the dynamic property "lamp".
class CServerStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit CServerStatusBar(QWidget* parent = nullptr);

    void SetRunning(bool bRunning);
    // Byte-size texts, as "1.52 MB"; a null text shows the error text.
    void SetReceivedText(const QString& size);
    void SetSentText(const QString& size);

    QString StateText() const;
    QString ReceivedText() const;
    QString SentText() const;

private:
    QLabel* AddLamp(const char* name);
    static void SetLamp(QLabel* pLamp, const QString& colorName);

    QLabel* m_pState;
    QLabel* m_pReceived;
    QLabel* m_pSent;
    QLabel* m_pRunLamp;
    QLabel* m_pStopLamp;
};
