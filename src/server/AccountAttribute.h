#pragma once

#include <QString>
#include <QStringList>

class CUser;

// The account attributes an administrator may set by name (SITE SETATTR and
// the headless program's "user set"), with one rule set for both.
enum class AttributeResult
{
    Changed,          // the account copy holds the new value (USER: unchanged)
    UnknownAttribute, // no such attribute; the copy is untouched
    DirectoryNotFound, // HOME names no existing folder; the copy is untouched
    EmptyPassword      // PASSWORD without a value; the copy is untouched
};

// Sets `attribute` (any case) of the copy `user` from `value`:
// USER does nothing; PASSWORD sets the password as written, which must not
// be empty (an account without a password opens with any); ENABLE enables
// the account when the value starts with "T" (any case), else disables it;
// ENABLE_PSWD allows SITE PSWD the same way; HOME turns each "+" into a
// space and moves the home folder there, provided the folder exists;
// ALLOW_DOWNLOAD, ALLOW_UPLOAD, ALLOW_DELETE, ALLOW_RENAME, ALLOW_CREATEDIR
// and ALLOW_LIST set that right of the home folder from a value starting
// with "T". HOME and the rights change nothing for an account without a
// home folder. The caller saves the copy.
AttributeResult ApplyAccountAttribute(CUser& user, const QString& attribute, const QString& value);

// True for the attributes whose value switches something on or off (ENABLE,
// ENABLE_PSWD and the rights), any case.
bool IsSwitchAttribute(const QString& attribute);

// The attribute names, in the order above.
QStringList AccountAttributeNames();
