#pragma once

#include <QString>
#include <QStringView>

// The one table of every key the program keeps, with its type and default.
// Call sites name a key and take its default from here; no default is
// repeated elsewhere.

enum class SettingType { Int, Bool, Int64, Text };

enum class SettingStore
{
    IniFile,     // Tarvex.ini
    ProfileStore // the per-user store of the framework (window placement)
};

struct SettingsKey
{
    QStringView section;
    QStringView key;
    SettingType type;
    QStringView defaultText;             // the default as the file would hold it
    QString (*computeDefault)() = nullptr; // for a default known only at run time
    SettingStore store = SettingStore::IniFile;
};

// The row of the key, section and key compared without regard to case;
// nullptr when the table has no such key.
const SettingsKey* FindSettingsKey(QStringView section, QStringView key);

// The default of the row, as text ("21", "1", "default").
QString DefaultText(const SettingsKey& row);
