#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <utility>

// Typed access to the settings file, Tarvex.ini.
//
// Nothing is cached: every read opens the file and every write reads it,
// changes one line and replaces it atomically, readable by the owner alone
// (it holds the proxy password). A value edited by hand is therefore seen at
// the next read, and a write that cannot be saved leaves the old file whole.
// Keys whose row in the key table (SettingsKeys.h) names the profile store
// (the window placement) live in the framework's per-user store instead, and
// so does every key while no INI path is set.
//
// Reads never fail: a missing file or key gives the default, a number that
// does not parse reads as 0, and an empty number (a value of only spaces, as
// "Port=" or "Port=  ") gives the default. The overloads without a default
// take it from the key table; naming a key that is not in the table without
// a default is a programming error (asserted in debug builds; 0 or empty).
// Writes return whether the change reached the file; callers may ignore it.
//
// Safe to call from any thread.
class CAppSettings
{
public:
    // A text read back is cut to this many characters.
    static constexpr qsizetype kMaxStringLength = 8191;

    // Set once at start-up, before any thread reads a setting.
    void SetIniPath(const QString& strPath);
    QString GetIniPath() const;

    int GetInt(QStringView section, QStringView key) const;
    int GetInt(QStringView section, QStringView key, int nDefault) const;
    // True only when the stored number is exactly 1.
    bool GetBool(QStringView section, QStringView key) const;
    bool GetBool(QStringView section, QStringView key, bool bDefault) const;
    QString GetString(QStringView section, QStringView key) const;
    QString GetString(QStringView section, QStringView key, const QString& strDefault) const;
    qint64 GetInt64(QStringView section, QStringView key) const;
    qint64 GetInt64(QStringView section, QStringView key, qint64 nDefault) const;

    bool WriteInt(QStringView section, QStringView key, int nValue);
    bool WriteBool(QStringView section, QStringView key, bool bValue);
    bool WriteString(QStringView section, QStringView key, const QString& strValue);
    bool WriteInt64(QStringView section, QStringView key, qint64 nValue);

    struct NamedNumber
    {
        QStringView key;
        qint64 nValue;
    };
    // Several numbers of one section in a single replacement of the file, so
    // that a reader, or the file left by a crash, has all of them or none.
    bool WriteNumbers(QStringView section, const QList<NamedNumber>& values);

    struct NamedText
    {
        QStringView key;
        QString strValue;
    };
    // Several texts of one section in a single replacement of the file, as
    // WriteNumbers does for numbers.
    bool WriteTexts(QStringView section, const QList<NamedText>& values);

    struct SectionText
    {
        QStringView section;
        QStringView key;
        QString strValue;
    };
    // Texts of several sections in a single replacement of the file, as the
    // configuration page saves the keys of all its tabs.
    bool WriteTexts(const QList<SectionText>& values);

    // Reads the 64-bit `key`, taking as its default the value left in the
    // older 32-bit `legacyKey` (widened with its sign), and sets `legacyKey`
    // to 0 so the value is not counted twice. One step under the write lock.
    qint64 MigrateLegacyTotal(QStringView section, QStringView legacyKey, QStringView key);

private:
    struct Location
    {
        QString section;
        QString key;
        bool bProfileStore = false;
    };

    Location Locate(QStringView section, QStringView key) const;
    std::optional<QString> ReadText(QStringView section, QStringView key) const;
    std::optional<qint64> ReadNumber(QStringView section, QStringView key) const;
    bool WriteText(QStringView section, QStringView key, const QString& text);
    bool WriteTextLocked(QStringView section, QStringView key, const QString& text);
    bool WriteLocked(const QList<std::pair<Location, QString>>& changes);

    // Written by the main thread at start-up before other threads exist;
    // only read after that, so it needs no lock.
    QString m_strIniPath;
};
