// A control connection's bytes as a client could send them: cut into reads of
// any size, framed into lines at CR LF, decoded, traced and parsed.

#include "FuzzSupport.h"

#include "ftp/CommandLine.h"
#include "ftp/ReceiveBuffer.h"

using namespace Qt::StringLiterals;

namespace {

void CheckParsedLine(const QString& text)
{
    const std::optional<CommandLine> command = ParseCommandLine(text);
    // Only an empty first word gives no command at all.
    FUZZ_CHECK(command.has_value() == !(text.isEmpty() || text.startsWith(u' ')), text);
    FUZZ_CHECK(CommandTraceText(text, command, false) == text, text);
    const QString masked = CommandTraceText(text, command, true);
    // The trace of an endless line cuts its pieces back out of the masked
    // text, so masking keeps the length (a bare PASS is traced as "PASS ").
    FUZZ_CHECK(masked.size() == text.size() || masked == u"PASS "_s, text + u" -> "_s + masked);
    if (!command)
        return;
    // A password must never reach the trace: the whole argument of PASS and
    // of PSWD is masked, however the line reached them (SITE, OPTS).
    if (command->strCommand == "PASS"_L1 || command->strCommand == "PSWD"_L1) {
        const QString shown = masked.right(command->strArgument.size());
        FUZZ_CHECK(shown.count(u'*') == shown.size(), text + u" -> "_s + masked);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const bool bUtf8Session = provider.ConsumeBool();
    CReceiveBuffer buffer;
    QByteArray accepted; // every byte the buffer took, in order
    QByteArray framed;   // the lines taken, each with its CR LF put back
    while (provider.remaining_bytes() > 0) {
        const size_t nRead = provider.ConsumeIntegralInRange<size_t>(1, size_t(buffer.NextReadSize()));
        const std::string chunk = provider.ConsumeBytesAsString(nRead);
        const QByteArray bytes = QByteArray::fromStdString(chunk);
        const qsizetype nBefore = buffer.WaitingBytes();
        const bool bAppended = buffer.Append(bytes);
        FUZZ_CHECK(bAppended == (nBefore + bytes.size() <= CReceiveBuffer::MAX_WAITING_BYTES), QString());
        if (!bAppended)
            break; // the connection is refused at this point
        accepted += bytes;
        while (const std::optional<QByteArrayView> view = buffer.FirstLine()) {
            const QByteArray line = view->toByteArray();
            buffer.DropLine(*view);
            FUZZ_CHECK(!line.contains("\r\n"), QString::fromLatin1(line.toHex()));
            framed += line + "\r\n";
            CheckParsedLine(DecodeCommandLine(line, bUtf8Session));
        }
        FUZZ_CHECK(buffer.WaitingBytes() <= CReceiveBuffer::MAX_WAITING_BYTES, QString());
        FUZZ_CHECK(framed.size() + buffer.WaitingBytes() == accepted.size(), QString());
    }
    FUZZ_CHECK(accepted.startsWith(framed), QString());
    return 0;
}
