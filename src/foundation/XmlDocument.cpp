/*
 * Turns XML text into a tree of elements and back. Load joins the lines of a file and hands them
 * to Parse, which cuts the text at "<" and ">" and moves m_pCurrentElement down on a start tag and
 * up on an end tag. GetXml walks the tree from m_RootElement, and Save stores its text as UTF-16.
 * Element values stay encoded in the tree, so writing copies them unchanged. Searching and
 * iterating share one position per parent, m_posChild, so a search in the middle of an iteration
 * moves it.
 */
#include "foundation/XmlDocument.h"

#include "foundation/CodePage.h"
#include "foundation/StdioFileEx.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// The declaration is skipped when read back; Load goes by the byte-order mark, not by the encoding
// named here.
const QString kHeader = u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"_s;

struct NamedEntity
{
    // The ";" is part of the name, so "&lt" without it is not recognised.
    QStringView name; // after the "&"
    QChar character;
};

// Tried in this order, ignoring case.
constexpr NamedEntity kNamedEntities[] = {
    {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'},
    {u"quot;", u'"'}, {u"apos;", u'\''}, {u"nbsp;", u' '},
};

// Reads the decimal number at the start of `text` the way "%lu" does for
// plain digits (saturating on overflow); false when there is no digit.
bool ReadDecimal(QStringView text, quint64& number)
{
    number = 0;
    qsizetype digits = 0;
    for (; digits < text.size() && text[digits].unicode() >= u'0' && text[digits].unicode() <= u'9'; ++digits) {
        const quint64 digit = text[digits].unicode() - u'0';
        // The limit is tested before multiplying, because the product itself could wrap. Once
        // saturated, the number stays at UINT64_MAX whatever digits follow.
        number = number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
    }
    return digits > 0;
}

// A character beyond the BMP is referenced by its code point (a reference to
// each half of a surrogate pair is no character to an XML parser) and read
// back as the pair. Larger numbers keep their low 16 bits.
void AppendReferencedCharacter(quint64 number, QString& decoded)
{
    // 128512 (U+1F600) becomes the pair D83D DE00.
    if (number > 0xFFFF && number <= 0x10FFFF) {
        const char32_t codePoint = char32_t(number);
        decoded += QChar(QChar::highSurrogate(codePoint));
        decoded += QChar(QChar::lowSurrogate(codePoint));
        return;
    }
    // 1114177 is 0x110041, past the last code point, and gives 0x0041, "A".
    decoded += QChar(char16_t(number & 0xFFFF));
}

QString NumericReference(char32_t codePoint)
{
    // Decimal, since ReadDecimal understands no hexadecimal form.
    return u"&#"_s + QString::number(quint32(codePoint)) + u';';
}

// What XML 1.0 allows nowhere, not even as a reference: the C0 controls
// other than tab, CR and LF, a surrogate without its other half, U+FFFE and
// U+FFFF. Written as U+FFFD, so every file stays readable by any XML parser.
bool IsForbiddenInXml(QChar ch)
{
    // Judges a single code unit, so a caller must deal with complete surrogate pairs first, as
    // EncodeText does.
    const char16_t code = ch.unicode();
    return (code < 0x20 && code != u'\t' && code != u'\r' && code != u'\n') || ch.isSurrogate()
        || code == 0xFFFE || code == 0xFFFF;
}

// Load drops these from the whole text before parsing; written as
// references they come back.
bool IsDroppedByReader(QChar ch)
{
    return ch == u'\t' || ch == u'\r' || ch == u'\n';
}

QString Tabs(int count)
{
    return QString(qMax(count, 0), u'\t');
}

} // namespace

CXmlDocument::CXmlDocument()
    : m_pCurrentElement(&m_RootElement)
{
}

bool CXmlDocument::Load(const QString& path)
{
    CStdioFileEx file;
    int error = 0;
    if (!file.Open(path, CStdioFileEx::modeRead, &error)) {
        // A missing file counts as an empty document. On any other failure Parse is not reached
        // and the previous tree stays as it was.
        if (error != ENOENT)
            return false;
        Parse({});
        return true;
    }
    // Matters only for a file without the UTF-16 mark.
    file.SetCodePage(CStdioFileEx::CodePageUtf8);
    QString text;
    QString line;
    while (file.ReadString(line))
        text += line;
    // ReadString also returns false on a read error; Close reveals it, so a half-read file is not
    // parsed.
    if (!file.Close())
        return false;
    // A UTF-8 byte-order mark stands for U+FEFF and would otherwise count as content before the
    // first tag.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    text.remove(0, marks);
    // ReadString has removed the line ends already; this takes the tabs WriteElement indents with
    // and any stray "\r".
    text.removeIf([](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; });
    Parse(text);
    return true;
}

bool CXmlDocument::Save(const QString& path, FileAccess access)
{
    // The leading FF FE is what makes Load recognise the file as UTF-16.
    return SaveFileAtomically(path, "\xFF\xFE" + ToUtf16LeBytes(GetXml()), access);
}

QString CXmlDocument::GetXml()
{
    QString xml = kHeader;
    // WriteElement counts up before it writes, which puts the root at level 0, without
    // indentation.
    m_nLevel = -1;
    WriteElement(m_RootElement, xml);
    return xml;
}

void CXmlDocument::WriteElement(CXmlElement& element, QString& out)
{
    ++m_nLevel;
    out += Tabs(m_nLevel) + u'<' + element.m_strName;
    // Rebuilt from the map, which decides what is written; the text kept in m_strAttributes is
    // replaced.
    BuildAttributeString(element);
    if (!element.m_strAttributes.isEmpty())
        out += u' ' + element.m_strAttributes;
    out += u'>';
    const bool hasValue = !element.m_strValue.isEmpty();
    // A value must follow its tag directly. Without one, the line break and the indented end tag
    // are only layout, which Load and the trimming in Parse take out again.
    out += hasValue ? element.m_strValue : u"\r\n"_s;
    for (const auto& child : element.m_ChildElements)
        WriteElement(*child, out);
    if (!hasValue)
        out += Tabs(m_nLevel);
    out += u"</"_s + element.m_strName + u">\r\n"_s;
    --m_nLevel;
}

void CXmlDocument::BuildAttributeString(CXmlElement& element)
{
    element.m_strAttributes.clear();
    // Values go out just as the map holds them, and ParseAttributes decodes nothing either, so an
    // encoded value survives the round trip.
    for (auto it = element.m_AttributeMap.cbegin(); it != element.m_AttributeMap.cend(); ++it)
        element.m_strAttributes += it.key() + u"=\""_s + it.value() + u"\" "_s;
}

void CXmlDocument::Clear()
{
    // Pointers to elements handed out earlier are invalid from here on.
    m_RootElement.DeleteChildren();
    m_RootElement.m_strName.clear();
    m_RootElement.m_strValue.clear();
    m_RootElement.m_strAttributes.clear();
    m_RootElement.m_AttributeMap.clear();
    m_RootElement.m_pParentElement = nullptr;
    m_RootElement.m_posChild = -1;
    // It may still point to a child that has just been deleted.
    m_pCurrentElement = &m_RootElement;
}

bool CXmlDocument::Parse(const QString& text)
{
    Clear();
    m_strXml = text;
    QString tag;
    QString content;
    bool insideTag = false;
    for (const QChar ch : text) {
        if (ch == u'<') {
            tag += ch;
            // The text before a "<" belongs to the element current at that moment, so it is stored
            // before HandleTag can move on. In "<a>5</a>" the second "<" gives a the value "5".
            m_pCurrentElement->m_strValue = content.trimmed();
            content.clear();
            insideTag = true;
        } else if (ch == u'>') {
            tag += ch;
            HandleTag(tag);
            tag.clear();
            insideTag = false;
        } else {
            (insideTag ? tag : content) += ch;
        }
    }
    return true;
}

void CXmlDocument::HandleTag(QStringView tag)
{
    QString inner;
    const TagKind kind = ParseTag(tag, inner);
    if (kind == TagDeclaration)
        return;
    // An empty tag such as "<b/>" passes through both steps: it opens b, then returns to the
    // parent.
    if (kind == TagStart || kind == TagEmpty)
        OpenElement(inner);
    // The name in an end tag is not compared. The root has no parent, so surplus end tags leave it
    // current.
    if ((kind == TagEnd || kind == TagEmpty) && m_pCurrentElement->m_pParentElement)
        m_pCurrentElement = m_pCurrentElement->m_pParentElement;
}

// The first start tag names the root; every later one opens a child of the
// current element (so a second top-level element becomes a child of the root).
void CXmlDocument::OpenElement(const QString& inner)
{
    const qsizetype space = inner.indexOf(u' ');
    const QString name = space < 0 ? inner : inner.left(space);
    const QString attributes = space < 0 ? QString() : inner.mid(space + 1).trimmed();
    CXmlElement* element = &m_RootElement;
    // An unnamed root means no start tag has come yet; m_pCurrentElement already points to the
    // root then.
    if (!m_RootElement.m_strName.isEmpty()) {
        auto child = std::make_unique<CXmlElement>();
        child->m_pParentElement = m_pCurrentElement;
        // Taken before the move, which leaves child null. The element stays at the same address
        // when its owner is moved.
        element = child.get();
        m_pCurrentElement->m_ChildElements.push_back(std::move(child));
        m_pCurrentElement = element;
    }
    element->m_strName = name;
    if (!attributes.isEmpty())
        SetAttributes(*element, attributes);
}

CXmlDocument::TagKind CXmlDocument::ParseTag(QStringView tag, QString& inner)
{
    inner.clear();
    TagKind kind = TagStart;
    // Any character but "<" would do, as nothing precedes the first one.
    QChar previous = u'0';
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const QChar ch = tag[i];
        if (previous == u'<' && (ch == u'!' || ch == u'?')) {
            inner.clear();
            return TagDeclaration;
        }
        // A slash counts only right after "<" or right before ">", so one inside an attribute
        // value is kept. "<b x=\"1/2\"/>" gives TagEmpty and the inner text b x="1/2".
        if (previous == u'<' && ch == u'/')
            kind = TagEnd;
        else if (ch == u'/' && i + 1 < tag.size() && tag[i + 1] == u'>')
            kind = TagEmpty;
        else if (ch != u'<' && ch != u'>')
            inner += ch;
        previous = ch;
    }
    return kind;
}

void CXmlDocument::ParseAttributes(CXmlElement& element, QStringView text)
{
    qsizetype position = 0;
    while (position < text.size()) {
        // In a="1" b="2" the first round finds "=" at 1 and the quotes at 2 and 4, stores 1 under
        // a and goes on at 5; trimming removes the space before b.
        const qsizetype equals = text.indexOf(u'=', position);
        if (equals < 0)
            break;
        const qsizetype open = text.indexOf(u'"', equals);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'"', open + 1);
        const qsizetype end = close < 0 ? text.size() : close + 1; // an unclosed value runs to the end
        QStringView value = text.sliced(open, end - open);
        // The slice includes its quotes. For an empty value this loop already removes both.
        while (value.startsWith(u'"'))
            value = value.sliced(1);
        while (value.endsWith(u'"'))
            value.chop(1);
        element.m_AttributeMap.insert(text.sliced(position, equals - position).trimmed().toString(),
                                      value.toString());
        position = end;
    }
}

void CXmlDocument::SetAttributes(CXmlElement& element, const QString& attributes)
{
    element.m_strAttributes = attributes;
    // Adds to the map without emptying it, so attributes the text does not name remain.
    ParseAttributes(element, attributes);
}

CXmlElement* CXmlDocument::AddElement(CXmlElement* parent, const QString& name,
                                      const QString& value, const QString& attributes)
{
    // A null parent means the root, here and in the lookups below. An existing child of the same
    // name is not replaced; SetElement does that.
    CXmlElement* target = parent ? parent : &m_RootElement;
    auto element = std::make_unique<CXmlElement>();
    element->m_strName = name.trimmed();
    if (!value.isEmpty())
        element->m_strValue = EncodeText(value);
    if (!attributes.isEmpty())
        SetAttributes(*element, attributes);
    target->m_ChildElements.push_back(std::move(element));
    // The parent owns the element; the caller gets a pointer that lasts until the element is
    // deleted.
    return target->m_ChildElements.back().get();
}

CXmlElement* CXmlDocument::SetElement(CXmlElement* parent, const QString& name,
                                      const QString& value, const QString& attributes)
{
    CXmlElement* element = FindElement(parent, name);
    if (!element)
        return AddElement(parent, name, value, attributes);
    // An empty value clears the old one, while empty attributes leave the old ones in place.
    element->m_strValue = EncodeText(value);
    if (!attributes.isEmpty())
        SetAttributes(*element, attributes);
    return element;
}

CXmlElement* CXmlDocument::FindElement(CXmlElement* parent, const QString& name)
{
    CXmlElement* target = parent ? parent : &m_RootElement;
    target->m_posChild = -1;
    const auto& children = target->m_ChildElements;
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i]->m_strName.compare(name, Qt::CaseInsensitive) == 0) {
            // Lets GetNextChild go on behind the match, whatever the names there. Among a, b and
            // c, finding a makes b the next child; finding c, or nothing, ends the iteration.
            target->m_posChild = i + 1 < children.size() ? qsizetype(i + 1) : -1;
            return children[i].get();
        }
    }
    return nullptr;
}

QString CXmlDocument::GetElementValue(CXmlElement* parent, const QString& name)
{
    const CXmlElement* element = FindElement(parent, name);
    // A missing element gives an empty text, as an empty value does.
    return element ? element->GetValue() : QString();
}

CXmlElement* CXmlDocument::GetFirstChild(CXmlElement* parent)
{
    CXmlElement* target = parent ? parent : &m_RootElement;
    target->m_posChild = target->m_ChildElements.empty() ? -1 : 0;
    return GetNextChild(target);
}

CXmlElement* CXmlDocument::GetNextChild(CXmlElement* parent)
{
    CXmlElement* target = parent ? parent : &m_RootElement;
    const qsizetype count = qsizetype(target->m_ChildElements.size());
    const qsizetype position = target->m_posChild;
    // Also catches a position left behind when children have been removed since.
    if (position < 0 || position >= count) {
        target->m_posChild = -1;
        return nullptr;
    }
    // After the last child the position is -1, and further calls return null until GetFirstChild
    // or FindElement sets it again.
    target->m_posChild = position + 1 < count ? position + 1 : -1;
    return target->m_ChildElements[size_t(position)].get();
}

QString CXmlDocument::EncodeText(QStringView text, bool encodeQuotes)
{
    QString encoded;
    encoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        switch (ch.unicode()) {
        case u'&': encoded += u"&amp;"; break;
        case u'<': encoded += u"&lt;"; break;
        case u'>': encoded += u"&gt;"; break;
        case u'"': encoded += encodeQuotes ? u"&quot;"_s : QString(ch); break;
        case u'\'': encoded += encodeQuotes ? u"&apos;"_s : QString(ch); break;
        default:
            // Must come before the forbidden test, which would replace each half. U+1F600 becomes
            // &#128512; and the low half is skipped.
            if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                encoded += NumericReference(QChar::surrogateToUcs4(ch, text[i + 1]));
                ++i;
            } else if (IsForbiddenInXml(ch)) {
                encoded += NumericReference(QChar::ReplacementCharacter);
            } else if (ch.unicode() > 127 || IsDroppedByReader(ch)) {
                // References for everything above 127 keep the encoded text pure ASCII: U+00E9
                // becomes &#233; and a tab &#9;.
                encoded += NumericReference(ch.unicode());
            } else {
                encoded += ch;
            }
        }
    }
    return encoded;
}

QString CXmlDocument::DecodeText(QStringView text)
{
    QString decoded;
    decoded.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // Decoded characters are not looked at again: "&amp;lt;" gives "&lt;", not "<".
        if (text[i] != u'&') {
            decoded += text[i++];
            continue;
        }
        const QStringView rest = text.sliced(i + 1);
        const NamedEntity* named = nullptr;
        for (const NamedEntity& entity : kNamedEntities) {
            if (rest.startsWith(entity.name, Qt::CaseInsensitive)) {
                named = &entity;
                break;
            }
        }
        if (named) {
            decoded += named->character;
            // The 1 stands for the "&", which the name leaves out.
            i += 1 + named->name.size();
        } else if (rest.startsWith(u'#')) {
            quint64 number = 0;
            // Without a digit nothing is added, but the reference is still skipped up to its ";".
            if (ReadDecimal(rest.sliced(1), number))
                AppendReferencedCharacter(number, decoded);
            const qsizetype semicolon = text.indexOf(u';', i);
            if (semicolon < 0)
                break; // an unterminated reference swallows the rest
            i = semicolon + 1;
        } else {
            // An "&" that starts no known reference stands for itself, so "a & b" comes through
            // unchanged.
            decoded += u'&';
            ++i;
        }
    }
    return decoded;
}
