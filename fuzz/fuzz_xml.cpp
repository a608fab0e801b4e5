// The XML data files (users.xml, iplist.xml, events.xml) as anyone with
// access to the data folder may have left them: loading never faults, a
// parsed tree written out reads back to the same text, and values the
// program writes read back unchanged.

#include "FuzzSupport.h"

#include "foundation/XmlDocument.h"

#include <algorithm>
#include <vector>


using namespace Qt::StringLiterals;

namespace {

void CheckLoad(const QByteArray& bytes)
{
    CXmlDocument document;
    FUZZ_CHECK(document.Load(WriteScratchFile(u"users.xml"_s, bytes)), QString());
    (void)document.GetXml();
}

bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
    });
}

// Whether the tree has the shape of the program's own files: every element
// named as XML spells names, and text only in elements without children.
// Other trees (from text like "<>", "<a/ b>" or "<a><b/>text</a>") are the
// parser's best effort and are not promised to come back the same.
bool HasSimpleShape(const CXmlElement& root)
{
    std::vector<const CXmlElement*> pending{&root};
    while (!pending.empty()) {
        const CXmlElement* element = pending.back();
        pending.pop_back();
        if (!IsPlainName(element->m_strName)
            || (!element->m_strValue.isEmpty() && !element->m_ChildElements.empty()))
            return false;
        for (const auto& child : element->m_ChildElements)
            pending.push_back(child.get());
    }
    return true;
}

// Writing is stable: what a parsed tree writes parses to a tree that writes
// the same text again.
void CheckRewrite(const QString& text)
{
    CXmlDocument document;
    document.Parse(text);
    if (!HasSimpleShape(document.m_RootElement))
        return;
    const QString written = document.GetXml();
    CXmlDocument reread;
    reread.Parse(written);
    FUZZ_CHECK(reread.GetXml() == written, text + u"\n-> "_s + written + u"\n-> "_s + reread.GetXml());
}

// What the writer makes of a value: a character XML 1.0 forbids anywhere
// becomes U+FFFD; a pair of surrogates is one character and stays.
QString AsWritten(QString value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const char16_t code = value[i].unicode();
        if ((code < 0x20 && code != u'\t' && code != u'\r' && code != u'\n') || QChar::isSurrogate(code)
            || code == 0xFFFE || code == 0xFFFF)
            value[i] = QChar::ReplacementCharacter;
    }
    return value;
}

// Reading trims white space around a value, so only values without it at
// either end are expected to come back whole (tabs and line breaks inside
// are written as references and come back).
bool SurvivesReading(const QString& value)
{
    const auto isBlank = [](QChar c) { return c.unicode() < 128 && c.isSpace(); };
    return value.isEmpty() || (!isBlank(value.front()) && !isBlank(value.back()));
}

void CheckValueRoundTrip(const QString& value, QString attribute)
{
    // Attribute values are written as given, so markup characters in them
    // could not come back; the program's own attributes never hold any.
    attribute.removeIf([](QChar c) { return c == u'"' || c == u'<' || c == u'>'; });
    CXmlDocument document;
    document.m_RootElement.m_strName = u"USERS"_s;
    CXmlElement* user = document.AddElement(nullptr, u"USER"_s, {}, u"name=\""_s + attribute + u'"');
    document.AddElement(user, u"NOTES"_s, value);
    CXmlDocument reread;
    reread.Parse(document.GetXml());
    CXmlElement* readUser = reread.FindElement(nullptr, u"USER"_s);
    FUZZ_CHECK(readUser != nullptr, document.GetXml());
    const QString expected = AsWritten(value);
    if (SurvivesReading(expected))
        FUZZ_CHECK(reread.GetElementValue(readUser, u"NOTES"_s) == expected, document.GetXml());
    FUZZ_CHECK(readUser->GetAttribute(u"name"_s) == attribute, document.GetXml());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckLoad(bytes);
    CheckRewrite(QString::fromUtf8(bytes));

    FuzzedDataProvider provider(data, size);
    const QString attribute = TakeUtf8(provider, 32);
    CheckValueRoundTrip(RemainingUtf8(provider), attribute);
    return 0;
}
