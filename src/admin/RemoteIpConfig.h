#pragma once

#include "server/RemoteIPConfig.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// The external address dialog: the web page that tells the server its
// external address, the proxy to reach it through, and how often to ask.
// "立即更新" asks the window to refresh the address at once with the values
// already stored; the dialog's own values count only after "確定".
//
// The stored proxy password is never shown: its box starts empty, and a
// text typed there replaces the stored password, while an empty box keeps it.
class CRemoteIpConfig : public QDialog
{
    Q_OBJECT

public:
    // The password of `values` is not used.
    explicit CRemoteIpConfig(const CRemoteIPConfig& values, QWidget* parent = nullptr);

    // What the dialog holds; the password is the text typed, empty for none.
    CRemoteIPConfig Values() const;

signals:
    void RefreshNowRequested();

private:
    QLineEdit* m_pWebSite;
    QLineEdit* m_pProxy;
    QLineEdit* m_pUserName;
    QLineEdit* m_pPassword;
    QComboBox* m_pInterval;
    // An interval the list has no choice for (minutes set in the file by
    // hand) stays as it is unless the operator picks a choice.
    int m_nUnlistedInterval;
};
