#include "foundation/SettingsKeys.h"

#include "foundation/AppDirectory.h"

#include <algorithm>
#include <iterator>

namespace {

using enum SettingType;

constexpr QStringView kSettings = u"Settings";
constexpr QStringView kRemoteIP = u"RemoteIP";
constexpr QStringView kStatistics = u"Statistics";
constexpr QStringView kMainWindow = u"MainWindow";
constexpr QStringView kTls = u"TLS";

constexpr SettingStore kProfile = SettingStore::ProfileStore;

const SettingsKey kKeys[] = {
    {kSettings, u"Port", Int, u"21"},
    {kSettings, u"MinPassivePort", Int, u"1024"},
    {kSettings, u"MaxPassivePort", Int, u"65535"},
    {kSettings, u"Address", Text, u"default"},
    {kSettings, u"MaxUsers", Int, u"10"},
    {kSettings, u"MaxIPConnections", Int, u"3"},
    {kSettings, u"Timeout", Int, u"5"},
    {kSettings, u"WelcomeMsg", Text, u"Welcome to Quillon Tarvex Server"},
    {kSettings, u"GoodbyeMsg", Text, u"Bye"},
    {kSettings, u"DefaultHome", Text, u"", &GetAppDirectory},
    {kSettings, u"LaunchOnStartup", Bool, u"0"},
    {kSettings, u"StartInTray", Bool, u"0"},
    {kSettings, u"AutoActivate", Bool, u"0"},
    {kSettings, u"LogLevel", Int, u"1"},
    {kSettings, u"TimeFormat", Int, u"0"},
    {kSettings, u"ShowHiddenFiles", Bool, u"0"},
    {kSettings, u"EnableStatistics", Bool, u"0"},
    {kSettings, u"EnableProgress", Bool, u"0"},
    {kSettings, u"DisplaySpeed", Bool, u"0"},
    {kSettings, u"StatisticsInterval", Int, u"5"},
    {kSettings, u"AllowQuotaOverflow", Bool, u"0"},
    {kSettings, u"DeleteIncompleteUploads", Bool, u"0"},
    {kSettings, u"EnableUtf8Option", Bool, u"0"},
    // Off by default: with it on, replies that clients of the old behaviour
    // rely on change (MKD, MDTM in UTC, a longer FEAT).
    {kSettings, u"EnableExtensions", Bool, u"0"},
    // Off by default: listening on both address families is the operator's
    // choice, and IPv4 clients are served the same either way.
    {kSettings, u"ListenIPv6", Bool, u"0"},
    {kSettings, u"DefaultPage", Int, u"0"},
    {kSettings, u"MaskPassword", Bool, u"1"},
    {kSettings, u"ShowVirtualPath", Bool, u"0"},
    {kSettings, u"IPFilterMode", Int, u"0"},
    // Off unless the operator enables FXP: a PORT to somebody else's address
    // would let any client aim our data connections at a third party.
    {kSettings, u"AllowForeignAddress", Int, u"0"},
    {kSettings, u"MaxLoginAttempts", Int, u"3"},
    {kSettings, u"ConfirmExit", Bool, u"1"},
    {kSettings, u"SavePosition", Bool, u"0"},
    {kSettings, u"ShowDate", Bool, u"0"},
    {kSettings, u"ShowTime", Bool, u"1"},
    {kSettings, u"SortAscending", Bool, u"0"},
    {kSettings, u"MaxEntries", Int, u"1000"},
    // iconv name of the 8-bit code page of the control connection; empty means
    // the locale's character set.
    {kSettings, u"CodePage", Text, u""},

    {kRemoteIP, u"WebSite", Text, u"http://checkip.dyndns.org/"},
    {kRemoteIP, u"Proxy", Text, u""},
    {kRemoteIP, u"UserName", Text, u""},
    {kRemoteIP, u"Password", Text, u""},
    {kRemoteIP, u"Interval", Int, u"0"},

    // TLS exists only while a certificate and its key are configured.
    // Require: 0 optional, 1 the login must be protected, 2 the login and
    // every data connection. ImplicitPort 0: no implicit-TLS listener.
    {kTls, u"CertificateFile", Text, u""},
    {kTls, u"KeyFile", Text, u""},
    {kTls, u"Require", Int, u"0"},
    {kTls, u"ImplicitPort", Int, u"0"},
    // A protected data connection must resume the control connection's TLS
    // session, so that nobody else can take over a passive port.
    {kTls, u"RequireSessionReuse", Bool, u"1"},
    // Kernel TLS offload (SSL_sendfile) where the kernel offers it.
    {kTls, u"KernelOffload", Bool, u"1"},

    {kStatistics, u"TotalConnections", Int, u"0"},
    {kStatistics, u"FilesDownloaded", Int, u"0"},
    {kStatistics, u"FilesUploaded", Int, u"0"},
    {kStatistics, u"FailedDownloads", Int, u"0"},
    {kStatistics, u"FailedUploads", Int, u"0"},
    {kStatistics, u"MaxConnectionCount", Int, u"0"},
    // At load the older 32-bit totals are moved into the 64-bit ones
    // (CAppSettings::MigrateLegacyTotal), so their default here is 0 too.
    {kStatistics, u"TotalReceived64", Int64, u"0"},
    {kStatistics, u"TotalSent64", Int64, u"0"},
    {kStatistics, u"TotalReceived", Int, u"0"},
    {kStatistics, u"TotalSent", Int, u"0"},

    // -1: no placement saved.
    {kMainWindow, u"FrameStatus", Int, u"-1", nullptr, kProfile},
    {kMainWindow, u"FrameTop", Int, u"-1", nullptr, kProfile},
    {kMainWindow, u"FrameLeft", Int, u"-1", nullptr, kProfile},
    {kMainWindow, u"FrameBottom", Int, u"-1", nullptr, kProfile},
    {kMainWindow, u"FrameRight", Int, u"-1", nullptr, kProfile},
};

} // namespace

const SettingsKey* FindSettingsKey(QStringView section, QStringView key)
{
    const auto row = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const SettingsKey& candidate) {
        return candidate.section.compare(section, Qt::CaseInsensitive) == 0
            && candidate.key.compare(key, Qt::CaseInsensitive) == 0;
    });
    return row == std::end(kKeys) ? nullptr : row;
}

QString DefaultText(const SettingsKey& row)
{
    return row.computeDefault ? row.computeDefault() : row.defaultText.toString();
}
