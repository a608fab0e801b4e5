#pragma once

#include <QIcon>

// The account list's icon of an account: a person in blue, or in grey and
// crossed out while the account is disabled.
QIcon AccountIcon(bool bDisabled);
