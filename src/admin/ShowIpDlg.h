#pragma once

#include "admin/ServerAddressCheck.h"

#include <QDialog>

// The server address dialog: the address clients are sent to for passive
// transfers, and whether it is one the Internet can reach (in red when it
// is not).
class CShowIpDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CShowIpDlg(const CheckedAddress& address, QWidget* parent = nullptr);
};
