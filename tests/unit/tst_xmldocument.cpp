/*
 * Fixes how CXmlDocument turns text into a tree of CXmlElement nodes and back, and how it behaves
 * with damaged files and failed reads or writes. The small static functions for entities, tags and
 * attributes are tested alone, the tree functions on documents built in memory, and Load and Save
 * on files in a temporary folder that each test creates for itself. Values stay entity-encoded
 * inside the tree, and only GetValue and GetElementValue hand them out decoded, so an expected
 * tree shows &amp; where an expected value shows &. The parser is lenient by design of these
 * expectations: malformed text still gives true and some tree.
 */
#include "foundation/XmlDocument.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A compact picture of a tree: name, "=value" when there is one, and the
// children in parentheses, e.g. "r(a=x,b)".
QString Dump(const CXmlElement& element)
{
    // The value is taken from the field without decoding, so expected trees contain entities as
    // stored. An element without a name starts with the equals sign, as in "r(=a  b)".
    QString text = element.m_strName;
    if (!element.m_strValue.isEmpty())
        text += u'=' + element.m_strValue;
    QStringList children;
    // Recursion goes one level deeper for each level of the tree, which suits the small trees
    // compared here but not the deeply nested garbage further down.
    for (const auto& child : element.m_ChildElements)
        children << Dump(*child);
    if (!children.isEmpty())
        text += u'(' + children.join(u',') + u')';
    return text;
}

// The pairs come out in the order of the map, sorted by name, so b="2" a="1" gives "a=1;b=2" and
// the written order of the attributes does not matter to a comparison.
QString DumpAttributes(const CXmlElement& element)
{
    QStringList pairs;
    for (auto it = element.m_AttributeMap.cbegin(); it != element.m_AttributeMap.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    return pairs.join(u';');
}

// The document of tests/fixtures/xml/small-utf16.xml, built the way a store builds one.
void BuildSmallDocument(CXmlDocument& doc)
{
    // The root is a member of the document and exists from the start, so it is named and filled in
    // directly instead of being added.
    doc.m_RootElement.m_strName = u"USERS"_s;
    doc.m_RootElement.m_AttributeMap.insert(u"Version"_s, u"1"_s);
    doc.m_RootElement.m_AttributeMap.insert(u"Description"_s, u"Tarvex user accounts"_s);
    CXmlElement* user = doc.AddElement(&doc.m_RootElement, u"USER"_s);
    // AddElement takes plain text and encodes it itself. Passing text that is already encoded
    // would encode it twice, turning &amp; into &amp;amp;.
    doc.AddElement(user, u"NAME"_s, u"bob & <co> 中文"_s);
    // The fourth argument is attribute text as it stands in a tag, with its double quotes, and not
    // a plain value.
    doc.AddElement(user, u"PASSWORD"_s, {}, u"encrypted=\"0\""_s);
    doc.AddElement(user, u"NOTE"_s, u"it's \"quoted\""_s);
}

QByteArray SmallDocumentBytes()
{
    return TestData::readAll(TestData::fixturePath(u"xml/small-utf16.xml"_s));
}

} // namespace

class TestXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void encodeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("encodeQuotes");
        QTest::addColumn<QString>("encoded");

        QTest::newRow("plain") << u"abc 123"_s << false << u"abc 123"_s;
        QTest::newRow("markup") << u"a&b<c>d"_s << false << u"a&amp;b&lt;c&gt;d"_s;
        QTest::newRow("quotes kept") << u"it's \"x\""_s << false << u"it's \"x\""_s;
        QTest::newRow("quotes encoded") << u"it's \"x\""_s << true << u"it&apos;s &quot;x&quot;"_s;
        QTest::newRow("non-ASCII") << u"é中"_s << false << u"&#233;&#20013;"_s;
        QTest::newRow("ideographic space") << u"x\u3000"_s << false << u"x&#12288;"_s;
        // The character with code 1 may not appear in XML 1.0 even as a reference, so the
        // replacement character U+FFFD, decimal 65533, takes its place. A tab is allowed and
        // becomes a reference to itself.
        QTest::newRow("DEL stays, controls XML forbids replaced, tab referenced")
            << u"\x7F\x01\t"_s << false << u"\x7F&#65533;&#9;"_s;
        // The string holds two UTF-16 units, 55357 and 56832. They must be joined to the code
        // point 128512 before writing, because XML does not allow a reference to half a pair.
        QTest::newRow("pair as one reference") << u"😀"_s << false << u"&#128512;"_s;
    }

    void encodeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, encodeQuotes);
        QFETCH(QString, encoded);
        QCOMPARE(CXmlDocument::EncodeText(text, encodeQuotes), encoded);
    }

    void decodeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");

        QTest::newRow("plain") << u"abc"_s << u"abc"_s;
        QTest::newRow("named entities") << u"&amp;&lt;&gt;&quot;&apos;"_s << u"&<>\"'"_s;
        QTest::newRow("nbsp is a plain space") << u"a&nbsp;b"_s << u"a b"_s;
        QTest::newRow("upper-case amp") << u"&AMP;"_s << u"&"_s;
        QTest::newRow("mixed-case lt") << u"&Lt;"_s << u"<"_s;
        QTest::newRow("decimal 65") << u"&#65;"_s << u"A"_s;
        QTest::newRow("CJK reference") << u"&#20013;&#25991;"_s << u"中文"_s;
        // The reverse of the encoder is more tolerant: two references that each name half a pair
        // yield two units, which together form the one character.
        QTest::newRow("pair of references") << u"&#55357;&#56832;"_s << u"😀"_s;
        // 65601 is 65536 + 65, or U+10041, so it needs two UTF-16 units. Cutting it to 16 bits
        // would give a plain A.
        QTest::newRow("beyond the BMP as a pair") << u"&#65601;"_s << u"\U00010041"_s;
        // 1114177 is hexadecimal 110041, just past the last code point 10FFFF. Only the low 16
        // bits, 0041, are kept, which is the letter A.
        QTest::newRow("beyond Unicode truncated to 16 bits") << u"&#1114177;"_s << u"A"_s;
        // A number too large to hold must stop at the upper limit instead of wrapping round to
        // some arbitrary character.
        QTest::newRow("overflow saturates") << u"&#99999999999999999999999;"_s << u"\uFFFF"_s;
        QTest::newRow("skips to the semicolon") << u"&#65xyz;b"_s << u"Ab"_s;
        // Only decimal digits count. The x ends the number before it has begun, so the whole
        // reference vanishes up to its semicolon.
        QTest::newRow("no number produces nothing") << u"a&#x41;b"_s << u"ab"_s;
        QTest::newRow("empty reference") << u"a&#;b"_s << u"ab"_s;
        // The number 65 is still used, but the search for the semicolon runs to the end of the
        // text and takes " rest" with it.
        QTest::newRow("no semicolon drops the rest") << u"a&#65 rest"_s << u"aA"_s;
        QTest::newRow("ampersand and letters") << u"AT&T&co"_s << u"AT&T&co"_s;
        QTest::newRow("ampersand at the end") << u"a&"_s << u"a&"_s;
        QTest::newRow("entity without semicolon") << u"&amp b"_s << u"&amp b"_s;
        QTest::newRow("double ampersand") << u"&&amp;"_s << u"&&"_s;
        // One pass only: &amp; becomes & and the following lt; is copied as text. A second pass
        // would turn it into < and damage values that look like entities.
        QTest::newRow("decoding is not repeated") << u"&amp;lt;"_s << u"&lt;"_s;
    }

    void decodeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        QCOMPARE(CXmlDocument::DecodeText(text), decoded);
    }

    void savesTheFixedLayout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        CXmlDocument doc;
        BuildSmallDocument(doc);
        QVERIFY(doc.Save(path));
        // The comparison is byte for byte, so encoding, byte order, line breaks, indentation and
        // attribute order all belong to the fixed layout.
        QCOMPARE(TestData::readAll(path), SmallDocumentBytes());
        // The first line break stands at index 40, and the 2 adds its own characters. If there
        // were none, indexOf would give -1 and the sum would be 1.
        QCOMPARE(doc.GetXml().indexOf(u"\r\n"_s) + 2, 42); // the header line
    }

    // A value goes into the file encoded and comes back as it was, apart from
    // spaces at either end, which are stripped.
    void valueSurvivesSaveAndLoad_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("inFile");
        QTest::addColumn<QString>("readBack");

        QTest::newRow("markup and non-ASCII") << u"a & b <c> é中"_s << u"a &amp; b &lt;c&gt; &#233;&#20013;"_s
                                              << u"a & b <c> é中"_s;
        QTest::newRow("quotes unchanged") << u"it's \"x\""_s << u"it's \"x\""_s << u"it's \"x\""_s;
        // Spaces are written as they are, while tab, carriage return and line feed become
        // references. Loading trims the raw text before it is decoded, so the leading space is
        // lost but the tab behind it and the final line break survive.
        QTest::newRow("outer spaces trimmed") << u" \t padded \r\n"_s << u" &#9; padded &#13;&#10;"_s
                                              << u"\t padded \r\n"_s;
        QTest::newRow("tab and line breaks kept") << u"a\tb\r\nc"_s << u"a&#9;b&#13;&#10;c"_s << u"a\tb\r\nc"_s;
        QTest::newRow("ideographic space survives") << u"x\u3000"_s << u"x&#12288;"_s << u"x\u3000"_s;
        QTest::newRow("outside the BMP") << u"😀"_s << u"&#128512;"_s << u"😀"_s;
        // The ampersand itself is encoded, giving &amp;amp; in the file, so one decoding returns
        // the five characters of the original value.
        QTest::newRow("looks like an entity") << u"&amp;"_s << u"&amp;amp;"_s << u"&amp;"_s;
    }

    void valueSurvivesSaveAndLoad()
    {
        QFETCH(QString, value);
        QFETCH(QString, inFile);
        QFETCH(QString, readBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.xml"_s);
        CXmlDocument written;
        written.m_RootElement.m_strName = u"ROOT"_s;
        written.AddElement(&written.m_RootElement, u"VALUE"_s, value);
        QVERIFY(written.Save(path));
        QVERIFY(written.GetXml().contains(u"<VALUE>"_s + inFile + u"</VALUE>"_s));

        // A second document does the reading, so the value can only have come from the file. The
        // lookup uses "value" for VALUE because element names are found without regard to case.
        CXmlDocument read;
        QVERIFY(read.Load(path));
        QCOMPARE(read.GetElementValue(&read.m_RootElement, u"value"_s), readBack);
    }

    void loadsTheSavedLayout()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        QVERIFY(TestData::writeAll(path, SmallDocumentBytes()));
        CXmlDocument doc;
        QVERIFY(doc.Load(path));
        // NAME appears with its references intact, whereas the GetElementValue call below returns
        // the same value decoded.
        QCOMPARE(Dump(doc.m_RootElement),
                 u"USERS(USER(NAME=bob &amp; &lt;co&gt; &#20013;&#25991;,PASSWORD,NOTE=it's \"quoted\"))"_s);
        QCOMPARE(DumpAttributes(doc.m_RootElement), u"Description=Tarvex user accounts;Version=1"_s);
        CXmlElement* user = doc.GetFirstChild(&doc.m_RootElement);
        QVERIFY(user);
        QCOMPARE(doc.GetElementValue(user, u"name"_s), u"bob & <co> 中文"_s);
        CXmlElement* password = doc.FindElement(user, u"PASSWORD"_s);
        QVERIFY(password);
        // An element without a value is saved with a line break and tabs between its tags.
        // Trimming on load is what makes the value empty again.
        QCOMPARE(password->GetValue(), QString());
        QCOMPARE(password->GetAttribute(u"encrypted"_s), u"0"_s);
        QCOMPARE(password->m_pParentElement, user);
    }

    void loadsHandEditedUtf8_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("without byte-order mark") << QByteArray();
        QTest::newRow("with UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF");
    }

    void loadsHandEditedUtf8()
    {
        QFETCH(QByteArray, prefix);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"iplist.xml"_s);
        // The prefix goes in front of the same fixture bytes, so both rows must give an identical
        // tree. A mark left in the text would show up as stray content.
        QVERIFY(TestData::writeAll(path, prefix + TestData::readAll(TestData::fixturePath(u"xml/handedit-utf8.xml"_s))));
        CXmlDocument doc;
        QVERIFY(doc.Load(path));
        QCOMPARE(doc.m_RootElement.m_strName, u"IPLIST"_s);
        QCOMPARE(doc.m_RootElement.GetAttribute(u"Description"_s), u"blocked"_s);
        QCOMPARE(doc.GetElementValue(&doc.m_RootElement, u"IPADDRESS"_s), u"192.168.1.*"_s);
        QCOMPARE(doc.GetElementValue(&doc.m_RootElement, u"COMMENT"_s), u"中文 & café"_s);
        QVERIFY(doc.FindElement(&doc.m_RootElement, u"EMPTY"_s));
        QCOMPARE(doc.m_RootElement.m_ChildElements.size(), size_t(3));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");

        QTest::newRow("empty text") << QString() << QString();
        QTest::newRow("text without tags") << u"just text"_s << QString();
        QTest::newRow("value trimmed") << u"<r>  v  </r>"_s << u"r=v"_s;
        QTest::newRow("entities stay encoded") << u"<r>&lt;&#65;</r>"_s << u"r=&lt;&#65;"_s;
        QTest::newRow("empty-element tag") << u"<r><a/><b /></r>"_s << u"r(a,b)"_s;
        QTest::newRow("start tag directly closed") << u"<r><a></a></r>"_s << u"r(a)"_s;
        // The value is set when the end tag arrives, from the text since the previous tag.
        // "before" is therefore dropped at <a> and "after" remains.
        QTest::newRow("value is the text before the end tag") << u"<r>before<a>x</a>after</r>"_s
                                                              << u"r=after(a=x)"_s;
        // The root is a single member, so a second top-level element cannot replace it and is
        // attached as its child.
        QTest::newRow("second top-level element") << u"<r></r><s>y</s>"_s << u"r(s=y)"_s;
        // The lone > counts as a start tag with an empty name. The </r> then closes that unnamed
        // element, whose value joins "a " and " b" and so has two spaces.
        QTest::newRow("stray > makes an unnamed element") << u"<r>a > b</r>"_s << u"r(=a  b)"_s;
        // An end tag closes whatever is open. The </r> closes a here, which leaves c inside a and
        // r still open at the end of the text.
        QTest::newRow("missing end tag nests the rest") << u"<r><a><b>x</b><c>y</c></r>"_s
                                                        << u"r(a(b=x,c=y))"_s;
        QTest::newRow("end tag name not compared") << u"<r><a>x</b><c/></r>"_s << u"r(a=x,c)"_s;
        QTest::newRow("declarations and comments") << u"<?xml version=\"1.0\"?><!DOCTYPE r><!-- c --><r>v</r>"_s
                                                   << u"r=v"_s;
        QTest::newRow("cut inside a tag") << u"<r><a>x</a><b"_s << u"r(a=x)"_s;
        // The end tag that would have stored "xy" is missing, so a exists without a value.
        QTest::newRow("cut inside a value") << u"<r><a>xy"_s << u"r(a)"_s;
        // Surplus end tags must not climb above the root, which has no parent. The position stays
        // there and d becomes its child.
        QTest::newRow("too many end tags") << u"<r></a></b></c><d/>"_s << u"r(d)"_s;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        CXmlDocument doc;
        QVERIFY(doc.Parse(text));
        QCOMPARE(Dump(doc.m_RootElement), tree);
        // The source text is kept unchanged, even when no element could be read from it.
        QCOMPARE(doc.m_strXml, text);
    }

    void parseTag_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("inner");

        QTest::newRow("start") << u"<a>"_s << int(CXmlDocument::TagStart) << u"a"_s;
        QTest::newRow("start with attributes") << u"<a b=\"1\">"_s << int(CXmlDocument::TagStart) << u"a b=\"1\""_s;
        QTest::newRow("end") << u"</a>"_s << int(CXmlDocument::TagEnd) << u"a"_s;
        QTest::newRow("empty element") << u"<a/>"_s << int(CXmlDocument::TagEmpty) << u"a"_s;
        // Only the slash directly before > is removed, so the space in front of it stays in the
        // inner text.
        QTest::newRow("empty element with attributes") << u"<a b=\"1\" />"_s << int(CXmlDocument::TagEmpty)
                                                       << u"a b=\"1\" "_s;
        // A slash marks an end tag right after < and an empty element right before >. Anywhere
        // else it belongs to the text of a start tag.
        QTest::newRow("slash inside") << u"<a/b>"_s << int(CXmlDocument::TagStart) << u"a/b"_s;
        QTest::newRow("declaration") << u"<?xml version=\"1.0\"?>"_s << int(CXmlDocument::TagDeclaration) << QString();
        QTest::newRow("comment") << u"<!-- x -->"_s << int(CXmlDocument::TagDeclaration) << QString();
        QTest::newRow("document type") << u"<!DOCTYPE x>"_s << int(CXmlDocument::TagDeclaration) << QString();
        QTest::newRow("lone >") << u">"_s << int(CXmlDocument::TagStart) << QString();
    }

    void parseTag()
    {
        QFETCH(QString, tag);
        QFETCH(int, kind);
        QFETCH(QString, inner);
        // The output starts out filled, so a tag kind that leaves it untouched fails its row.
        // Declarations and a lone > have to empty it.
        QString actualInner = u"stale"_s;
        QCOMPARE(int(CXmlDocument::ParseTag(tag, actualInner)), kind);
        QCOMPARE(actualInner, inner);
    }

    void parseAttributes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("attributes");

        QTest::newRow("one") << u"Description=\"x y\""_s << u"Description=x y"_s;
        QTest::newRow("two, sorted by name") << u"b=\"2\" a=\"1\""_s << u"a=1;b=2"_s;
        QTest::newRow("spaces around the name") << u"  a  =  \"1\" "_s << u"a=1"_s;
        QTest::newRow("value keeps its spaces") << u"a=\" 1 \""_s << u"a= 1 "_s;
        QTest::newRow("later value wins") << u"a=\"1\" a=\"2\""_s << u"a=2"_s;
        // The quotes bound the value, so the equals sign inside them does not begin a new pair.
        QTest::newRow("equals sign in a value") << u"a=\"x=y\" b=\"2\""_s << u"a=x=y;b=2"_s;
        // Only double quotes open a value. Without one no attribute is stored, not even an empty
        // one.
        QTest::newRow("single quotes do not delimit") << u"a='1'"_s << QString();
        QTest::newRow("unclosed value runs to the end") << u"a=\"open"_s << u"a=open"_s;
        QTest::newRow("no equals sign") << u"novalue"_s << QString();
        QTest::newRow("entities stay as written") << u"a=\"&amp;\""_s << u"a=&amp;"_s;
    }

    void parseAttributes()
    {
        QFETCH(QString, text);
        QFETCH(QString, attributes);
        CXmlElement element;
        CXmlDocument::ParseAttributes(element, text);
        QCOMPARE(DumpAttributes(element), attributes);
    }

    // Attribute names are case-sensitive, unlike element names in FindElement, and an absent
    // attribute gives an empty string instead of an error.
    void attributeNamesMatchExactly()
    {
        CXmlDocument doc;
        doc.Parse(u"<r Description=\"d\"></r>"_s);
        QCOMPARE(doc.m_RootElement.GetAttribute(u"Description"_s), u"d"_s);
        QCOMPARE(doc.m_RootElement.GetAttribute(u"description"_s), QString());
    }

    void findElementIgnoresCaseAndMovesTheCursor()
    {
        CXmlDocument doc;
        doc.Parse(u"<r><USER>1</USER><Group>2</Group><user>3</user><LAST>4</LAST></r>"_s);
        CXmlElement* root = &doc.m_RootElement;

        CXmlElement* found = doc.FindElement(root, u"user"_s);
        QVERIFY(found);
        QCOMPARE(found->m_strValue, u"1"_s);
        // The match is the first child, so the next one is Group with the value 2. FindElement and
        // GetNextChild share this position, and a search on the same parent in the middle of a
        // loop moves the loop.
        QCOMPARE(doc.GetNextChild(root)->m_strValue, u"2"_s); // the cursor stands after the match

        QCOMPARE(doc.FindElement(root, u"missing"_s), nullptr);
        // A failed search has passed every child, so the cursor stands at the end and GetNextChild
        // finds nothing until GetFirstChild or another search sets it again.
        QCOMPARE(doc.GetNextChild(root), nullptr);
        QVERIFY(doc.FindElement(root, u"last"_s));
        QCOMPARE(doc.GetNextChild(root), nullptr);
        QCOMPARE(doc.GetElementValue(root, u"missing"_s), QString());
    }

    void childIteration()
    {
        CXmlDocument doc;
        doc.Parse(u"<r><a/><b/><c/></r>"_s);
        CXmlElement* root = &doc.m_RootElement;
        QCOMPARE(doc.GetNextChild(root), nullptr); // no cursor before GetFirstChild
        QStringList names;
        for (CXmlElement* child = doc.GetFirstChild(root); child; child = doc.GetNextChild(root))
            names << child->m_strName;
        QCOMPARE(names, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(doc.GetNextChild(root), nullptr);
        // The child a has no children of its own, so starting an iteration on it gives null at
        // once and a loop body would not run.
        QCOMPARE(doc.GetFirstChild(doc.FindElement(root, u"a"_s)), nullptr);
    }

    void addElement()
    {
        CXmlDocument doc;
        // A null parent stands for the root. The name is trimmed, the value is encoded, and the
        // attribute text is both kept as written and parsed into the map.
        CXmlElement* element = doc.AddElement(nullptr, u"  NAME \t"_s, u"a<b"_s, u"x=\"1\""_s);
        QCOMPARE(doc.m_RootElement.m_ChildElements.size(), size_t(1));
        QCOMPARE(doc.m_RootElement.m_ChildElements.front().get(), element);
        QCOMPARE(element->m_strName, u"NAME"_s);
        QCOMPARE(element->m_strValue, u"a&lt;b"_s);
        QCOMPARE(element->GetValue(), u"a<b"_s);
        QCOMPARE(element->m_strAttributes, u"x=\"1\""_s);
        QCOMPARE(element->GetAttribute(u"x"_s), u"1"_s);
        // The new element hangs below the root, yet its parent pointer keeps the null that was
        // passed in. Code that climbs through parents cannot count on reaching the root from here.
        QCOMPARE(element->m_pParentElement, nullptr);
    }

    void setElementUpdatesOrAdds()
    {
        CXmlDocument doc;
        CXmlElement* root = &doc.m_RootElement;
        CXmlElement* existing = doc.AddElement(root, u"NAME"_s, u"old"_s, u"x=\"1\" y=\"2\""_s);

        // The name is matched without case and the same element comes back. Attributes are merged:
        // x keeps 1, y changes from 2 to 3, and z is added.
        QCOMPARE(doc.SetElement(root, u"name"_s, u"a&b"_s, u"y=\"3\" z=\"4\""_s), existing);
        QCOMPARE(existing->m_strValue, u"a&amp;b"_s);
        QCOMPARE(DumpAttributes(*existing), u"x=1;y=3;z=4"_s);
        // Leaving out the attribute text keeps the existing attributes and does not clear them.
        QCOMPARE(doc.SetElement(root, u"NAME"_s, u"again"_s), existing);
        QCOMPARE(DumpAttributes(*existing), u"x=1;y=3;z=4"_s);

        CXmlElement* added = doc.SetElement(root, u" OTHER "_s, u"v"_s);
        QCOMPARE(root->m_ChildElements.size(), size_t(2));
        QCOMPARE(added->m_strName, u"OTHER"_s);
        QCOMPARE(added->GetValue(), u"v"_s);
    }

    // The transfer report writer writes single elements with a fresh document.
    void writeElementOnAFreshDocumentStartsAtColumnZero()
    {
        CXmlDocument doc;
        // The record lives outside the tree of the document, so both AddElement and WriteElement
        // must work from the element they are given and not from the root.
        CXmlElement record;
        record.m_strName = u"RECORD"_s;
        doc.AddElement(&record, u"FILE"_s, u"a.txt"_s);
        doc.AddElement(&record, u"SIZE"_s);
        QString out;
        doc.WriteElement(record, out);
        // Children are indented by one tab. FILE has a value and stays on one line, while the
        // empty SIZE has its end tag on a line of its own at the same depth.
        QCOMPARE(out, u"<RECORD>\r\n\t<FILE>a.txt</FILE>\r\n\t<SIZE>\r\n\t</SIZE>\r\n</RECORD>\r\n"_s);
    }

    void clearEmptiesTheDocument()
    {
        CXmlDocument doc;
        doc.Parse(u"<r a=\"1\">v<c><d/></c></r>"_s);
        // Every tag was closed, so the current element is back at the root.
        QCOMPARE(doc.m_pCurrentElement, &doc.m_RootElement);
        // The text ends with c still open, so the current element points to a child. Clear removes
        // that child, and the pointer must return to the root or it would dangle.
        doc.Parse(u"<r><c>"_s);
        QVERIFY(doc.m_pCurrentElement != &doc.m_RootElement);
        doc.Clear();
        QCOMPARE(doc.m_pCurrentElement, &doc.m_RootElement);
        QCOMPARE(Dump(doc.m_RootElement), QString());
        QCOMPARE(doc.m_RootElement.m_strAttributes, QString());
        QVERIFY(doc.m_RootElement.m_AttributeMap.isEmpty());
    }

    void missingFileLoadsAsEmptyDocument()
    {
        QTemporaryDir dir;
        CXmlDocument doc;
        // The document is filled first, so the checks below show that loading a missing file
        // empties it and does not merely leave it alone.
        doc.Parse(u"<r><a/></r>"_s);
        QVERIFY(doc.Load(dir.filePath(u"missing.xml"_s)));
        QCOMPARE(doc.m_RootElement.m_strName, QString());
        QVERIFY(doc.m_RootElement.m_ChildElements.empty());
    }

    void unreadableFileKeepsTheDocument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a folder") << u"folder"_s;
        // On Linux this file can be opened, but reading at address 0 fails because nothing is
        // mapped there. It reaches the error path after a successful open.
        QTest::newRow("read error") << u"/proc/self/mem"_s;
    }

    void unreadableFileKeepsTheDocument()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        CXmlDocument doc;
        doc.Parse(u"<r><a>1</a></r>"_s);
        // QDir::filePath returns an absolute path unchanged, so one call serves both the folder
        // inside the temporary directory and the /proc file. Load has to finish reading before it
        // clears the old tree.
        QVERIFY(!doc.Load(QDir(dir.path()).filePath(path)));
        QCOMPARE(Dump(doc.m_RootElement), u"r(a=1)"_s);
    }

    // Every prefix of a saved file, odd byte counts included, loads without
    // failing; the part before the cut is there.
    void truncatedFileLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        const QByteArray whole = SmallDocumentBytes();
        QVERIFY(!whole.isEmpty());
        // The helper puts a byte-order mark of two bytes in front, and mid(2) removes it, since
        // the mark stands only at the start of the file. The result is a byte offset, not a
        // character index.
        const qsizetype passwordLine = whole.indexOf(TestData::utf16WithBom(u"<PASSWORD"_s).mid(2));
        for (qsizetype size = 0; size <= whole.size(); ++size) {
            QVERIFY(TestData::writeAll(path, whole.left(size)));
            CXmlDocument doc;
            QVERIFY2(doc.Load(path), qPrintable(QString::number(size)));
            // Beyond this offset the NAME element is complete, so its value must be whole however
            // the rest is cut. Had the text not been found, the offset would be -1 and the check
            // would already fail at size 0.
            if (size > passwordLine) {
                CXmlElement* user = doc.FindElement(&doc.m_RootElement, u"USER"_s);
                QVERIFY(user);
                QCOMPARE(doc.GetElementValue(user, u"NAME"_s), u"bob & <co> 中文"_s);
            }
        }
    }

    void garbageLoadsWithoutHarm_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        // The fixed seed gives the same garbage on every run, so a failure can be repeated. The
        // rows draw from one generator in turn, and reordering them changes their bytes.
        QRandomGenerator random(20261211);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // 65536 bytes make 16384 whole quint32 values, so no byte of the uninitialized buffer is
        // left unfilled.
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QTest::newRow("random bytes") << noise;
        QTest::newRow("random UTF-16") << QByteArray("\xFF\xFE") + noise;
        QByteArray markup;
        const char pieces[] = "<>/?!=\"& ;#x";
        // sizeof counts the terminating zero, hence the 1 taken off. With 12 characters,
        // bounded(12) gives an index from 0 to 11.
        for (int i = 0; i < 64 * 1024; ++i)
            markup += pieces[random.bounded(int(sizeof pieces - 1))];
        QTest::newRow("random markup") << markup;
        // No tag is closed, so each one nests inside the last, 300000 levels deep. Parsing,
        // clearing or destroying the tree with one call per level could exhaust the stack.
        QTest::newRow("deep nesting") << QByteArray("<a>").repeated(300000);
    }

    void garbageLoadsWithoutHarm()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"garbage.xml"_s);
        QVERIFY(TestData::writeAll(path, bytes));
        CXmlDocument doc;
        QVERIFY(doc.Load(path));
        QVERIFY(doc.Load(path)); // a second load clears the first tree
    }

    void failedSaveLeavesOldFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        CXmlDocument small;
        BuildSmallDocument(small);
        QVERIFY(small.Save(path));
        CXmlDocument big;
        big.m_RootElement.m_strName = u"USERS"_s;
        // A thousand elements take far more than the 64 bytes allowed below, so the write is bound
        // to hit the limit.
        for (int i = 0; i < 1000; ++i)
            big.AddElement(&big.m_RootElement, u"USER"_s, QString::number(i));
        {
            // The inner block ends the life of the limit before the file is read back. The old
            // file must still hold its earlier bytes, so Save may not truncate or overwrite it
            // before the new content is complete.
            ScopedFileSizeLimit limit(64);
            QVERIFY(!big.Save(path));
        }
        QCOMPARE(TestData::readAll(path), SmallDocumentBytes());
    }

    void saveForOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"users.xml"_s);
        CXmlDocument doc;
        BuildSmallDocument(doc);
        QVERIFY(doc.Save(path, FileAccess::OwnerOnly));
        const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
        QVERIFY(permissions.testFlag(QFileDevice::ReadOwner));
        // testAnyFlags is true if even one of the four bits is set, so its negation demands that
        // group and others can neither read nor write.
        QVERIFY(!permissions.testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    }
};

// Creates a main function with a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
