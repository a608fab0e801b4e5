/*
 * Converts between bytes and Base64 text by working through two member buffers, one for each form.
 * Encode and Decode first copy their input into one buffer, then size the other and fill it group
 * by group, three bytes against four characters, raising its length as they go. The getters return
 * only the filled part. Each run overwrites both buffers, so a result must be fetched before the
 * next call on the same object.
 */
#include "accounts/Base64.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char PAD = '=';
constexpr qsizetype BUFFER_STEP = 4096;

// strchr also finds the NUL that ends ALPHABET, which would give index 64 and not fit in six bits,
// hence the separate test for it. The result 0 stands both for "A" and for a character outside the
// alphabet.
unsigned char SextetOf(char c)
{
    const char* found = std::strchr(ALPHABET, c);
    return (c != '\0' && found) ? static_cast<unsigned char>(found - ALPHABET) : 0;
}

} // namespace

void CBase64::Buffer::Prepare(qsizetype size)
{
    // Rounds up to a step that is strictly larger than size: 4095 gives 4096, but 4096 gives 8192.
    // The spare byte is what keeps a NUL behind the contents.
    const qsizetype capacity = (size / BUFFER_STEP + 1) * BUFFER_STEP;
    // The storage never shrinks, and the fill covers all of it, so nothing of a longer earlier
    // text remains behind a shorter one.
    storage.fill('\0', std::max(storage.size(), capacity));
    length = 0;
}

void CBase64::Encode(const char* text)
{
    Encode(text, qsizetype(std::strlen(text)));
}

void CBase64::Encode(const char* bytes, qsizetype length)
{
    SetDecodedBuffer(bytes, length);
    // A started group of three counts as a whole one: 3 bytes need 4 characters, 4 bytes need 8.
    AllocEncodedBuffer((length + 2) / 3 * 4);
    const auto* input = reinterpret_cast<const unsigned char*>(m_Decoded.Data());
    for (qsizetype i = 0; i < length; i += 3) {
        EncodeGroup(input + i, std::min<qsizetype>(3, length - i), m_Encoded.Data() + m_Encoded.length);
        m_Encoded.length += 4;
    }
}

void CBase64::Decode(const char* text)
{
    Decode(text, qsizetype(std::strlen(text)));
}

void CBase64::Decode(const char* text, qsizetype length)
{
    SetEncodedBuffer(text, length);
    // Uses the length left after white space was dropped, so the input must be copied first. The
    // extra 3 leaves room for an incomplete last group: 6 characters give 6 bytes of room for the
    // 4 produced.
    AllocDecodedBuffer(m_Encoded.length / 4 * 3 + 3);
    auto* output = reinterpret_cast<unsigned char*>(m_Decoded.Data());
    for (qsizetype i = 0; i < m_Encoded.length; i += 4) {
        // A last group of fewer than four characters reads as if padded.
        char group[4] = {PAD, PAD, PAD, PAD};
        std::memcpy(group, m_Encoded.Data() + i, std::min<qsizetype>(4, m_Encoded.length - i));
        const int produced = DecodeGroup(group, output + m_Decoded.length);
        m_Decoded.length += produced;
        // Fewer than three bytes means that the group held padding, which ends the data; later
        // characters are ignored.
        if (produced < 3)
            break;
    }
}

QByteArray CBase64::GetDecodedBuffer() const
{
    return m_Decoded.Contents();
}

QByteArray CBase64::GetEncodedBuffer() const
{
    return m_Encoded.Contents();
}

void CBase64::AllocEncodedBuffer(qsizetype size)
{
    m_Encoded.Prepare(size);
}

void CBase64::AllocDecodedBuffer(qsizetype size)
{
    m_Decoded.Prepare(size);
}

void CBase64::SetEncodedBuffer(const char* text, qsizetype length)
{
    // Room for the whole text is enough, since dropping white space can only shorten it.
    AllocEncodedBuffer(length);
    char* out = m_Encoded.Data();
    for (qsizetype i = 0; i < length; ++i) {
        if (!IsSkippedWhiteSpace(text[i]))
            out[m_Encoded.length++] = text[i];
    }
}

void CBase64::SetDecodedBuffer(const char* bytes, qsizetype length)
{
    AllocDecodedBuffer(length);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0)
        std::memcpy(m_Decoded.Data(), bytes, size_t(length));
    m_Decoded.length = length;
}

void CBase64::EncodeGroup(const unsigned char* bytes, qsizetype count, char* out) const
{
    // The zeros supply the missing low bits when the last group has only one or two bytes.
    unsigned char group[3] = {0, 0, 0};
    std::memcpy(group, bytes, size_t(count));
    unsigned char sextets[4];
    SplitToSextets(group, sextets);
    // A group of count bytes fills count + 1 characters: one byte keeps characters 0 and 1, and
    // the other two become padding.
    for (qsizetype i = 0; i < 4; ++i)
        out[i] = i <= count ? ALPHABET[sextets[i]] : PAD;
}

int CBase64::DecodeGroup(const char* group, unsigned char* out) const
{
    unsigned char sextets[4] = {0, 0, 0, 0};
    int characters = 0;
    while (characters < 4 && group[characters] != PAD) {
        sextets[characters] = SextetOf(group[characters]);
        ++characters;
    }
    unsigned char bytes[3];
    JoinSextets(sextets, bytes);
    // Two characters carry one byte, three carry two, four carry three.
    const int produced = std::max(characters - 1, 0);
    // A lone character holds only six bits, too few for a byte, so it produces nothing.
    std::memcpy(out, bytes, size_t(produced));
    return produced;
}

// Cuts 24 bits into four runs of six, highest first: the bytes 1, 2, 3 become 0, 16, 8, 3, written
// "AQID".
void CBase64::SplitToSextets(const unsigned char* bytes, unsigned char* sextets) const
{
    sextets[0] = bytes[0] >> 2;
    sextets[1] = static_cast<unsigned char>(((bytes[0] & 0x03) << 4) | (bytes[1] >> 4));
    sextets[2] = static_cast<unsigned char>(((bytes[1] & 0x0F) << 2) | (bytes[2] >> 6));
    sextets[3] = bytes[2] & 0x3F;
}

void CBase64::JoinSextets(const unsigned char* sextets, unsigned char* bytes) const
{
    bytes[0] = static_cast<unsigned char>((sextets[0] << 2) | (sextets[1] >> 4));
    bytes[1] = static_cast<unsigned char>(((sextets[1] & 0x0F) << 4) | (sextets[2] >> 2));
    bytes[2] = static_cast<unsigned char>(((sextets[2] & 0x03) << 6) | sextets[3]);
}

bool CBase64::IsSkippedWhiteSpace(char c) const
{
    return (c >= 7 && c <= 13) || c == ' ';
}
