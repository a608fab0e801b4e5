// Tarvex.ini as a user may have edited it: the line store gives the file back
// byte for byte, a value it sets reads back the same (also after a reload),
// and the typed settings read it without fault.

#include "FuzzSupport.h"

#include "foundation/AppSettings.h"
#include "foundation/IniFile.h"


using namespace Qt::StringLiterals;

namespace {

// Names the program itself would write: letters, digits and inner spaces.
QString TakeName(FuzzedDataProvider& provider)
{
    static constexpr char kAlphabet[] = "abcXYZ019 _.";
    QString name;
    const size_t nLength = provider.ConsumeIntegralInRange<size_t>(1, 8);
    for (size_t i = 0; i < nLength; ++i)
        name += QLatin1Char(kAlphabet[provider.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 2)]);
    name = name.trimmed();
    return name.isEmpty() ? u"k"_s : name;
}

void CheckTypedReads(const QByteArray& content)
{
    CAppSettings settings;
    settings.SetIniPath(WriteScratchFile(u"Tarvex.ini"_s, content));
    const CIniFile ini(content);
    const QString welcome = settings.GetString(u"Settings", u"WelcomeMsg");
    const std::optional<QString> stored = ini.Value(u"Settings", u"WelcomeMsg");
    if (stored)
        FUZZ_CHECK(stored->startsWith(welcome) && welcome.size() <= CAppSettings::kMaxStringLength, welcome);
    (void)settings.GetInt(u"Settings", u"Port");
    (void)settings.GetBool(u"Settings", u"ShowHiddenFiles");
    (void)settings.GetInt64(u"Settings", u"Port");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const QString section = TakeName(provider);
    const QString key = TakeName(provider);
    const QString text = TakeUtf8(provider, 64);
    const QByteArray content = QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString());

    CIniFile ini(content);
    FUZZ_CHECK(ini.ToBytes() == content, QString::fromLatin1(content.toHex()));
    (void)ini.Value(section, key);

    ini.SetValue(section, key, text);
    FUZZ_CHECK(ini.Value(section, key) == text, section + u'/' + key + u'=' + text);
    const CIniFile reloaded(ini.ToBytes());
    FUZZ_CHECK(reloaded.Value(section, key) == text, QString::fromLatin1(ini.ToBytes().toHex()));

    CheckTypedReads(content);
    return 0;
}
