#include "ui/language_module.h"

#include <QSet>
#include <QtEndian>
#include <array>
#include <cstdint>

namespace tmv14 {
namespace {

constexpr std::array<std::uint8_t, 16> Magic{0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                             0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};

// Block tags. The hash block holds (hash, record offset) pairs; it is only checked to point at
// records of the message block, not used to look up. Blocks with other tags are skipped whole.
constexpr std::uint8_t HashBlockTag = 0x42;
constexpr std::uint8_t MessageBlockTag = 0x69;
constexpr qsizetype HashEntrySize = 8;
constexpr qsizetype HashOffsetOffset = 4;

// Field tags of a message record.
namespace Field {
constexpr std::uint8_t End = 1;
constexpr std::uint8_t Translation = 3;  // UTF-16BE; length 0xFFFFFFFF: none
constexpr std::uint8_t Obsolete1 = 5;    // four bytes, unused
constexpr std::uint8_t SourceText = 6;   // the string id in decimal digits
constexpr std::uint8_t Context = 7;
constexpr std::uint8_t Comment = 8;
}  // namespace Field

constexpr std::uint32_t NoTranslation = 0xFFFFFFFF;

// Reads forward through `bytes`; every read fails instead of passing the end.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}

    bool AtEnd() const { return at_ == bytes_.size(); }
    qsizetype Position() const { return at_; }

    bool Byte(std::uint8_t& value) {
        if (bytes_.size() - at_ < 1) {
            return false;
        }
        value = static_cast<std::uint8_t>(bytes_[at_++]);
        return true;
    }

    bool Number(std::uint32_t& value) {
        if (bytes_.size() - at_ < 4) {
            return false;
        }
        value = qFromBigEndian<std::uint32_t>(bytes_.data() + at_);
        at_ += 4;
        return true;
    }

    bool Bytes(std::uint32_t length, QByteArrayView& out) {
        if (static_cast<std::uint64_t>(bytes_.size() - at_) < length) {
            return false;
        }
        out = bytes_.sliced(at_, length);
        at_ += length;
        return true;
    }

    // A 32-bit length and that many bytes.
    bool Sized(QByteArrayView& out) {
        std::uint32_t length = 0;
        return Number(length) && Bytes(length, out);
    }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
};

struct Message {
    bool hasTranslation = false;
    QString translation;
    QByteArrayView sourceText;
    QByteArrayView context;
    QByteArrayView comment;
};

bool ReadTranslation(Reader& reader, Message& message) {
    std::uint32_t length = 0;
    if (!reader.Number(length)) {
        return false;
    }
    if (length == NoTranslation) {
        return true;
    }
    QByteArrayView utf16;
    if (length % 2 != 0 || !reader.Bytes(length, utf16)) {
        return false;
    }
    // A plural form adds further translations; the string table has none, the first counts.
    if (!message.hasTranslation) {
        message.hasTranslation = true;
        message.translation.resize(utf16.size() / 2);
        for (qsizetype i = 0; i < message.translation.size(); ++i) {
            message.translation[i] = QChar(qFromBigEndian<quint16>(utf16.data() + 2 * i));
        }
    }
    return true;
}

bool ReadMessage(Reader& reader, Message& message) {
    for (;;) {
        std::uint8_t tag = 0;
        if (!reader.Byte(tag)) {
            return false;
        }
        QByteArrayView unused;
        bool fits = false;
        switch (tag) {
            case Field::End:
                return true;
            case Field::Translation:
                fits = ReadTranslation(reader, message);
                break;
            case Field::Obsolete1:
                fits = reader.Bytes(4, unused);
                break;
            case Field::SourceText:
                fits = reader.Sized(message.sourceText);
                break;
            case Field::Context:
                fits = reader.Sized(message.context);
                break;
            case Field::Comment:
                fits = reader.Sized(message.comment);
                break;
            default:
                return false;
        }
        if (!fits) {
            return false;
        }
    }
}

// The string id a source text names; false for anything but up to nine decimal digits.
bool StringId(QByteArrayView sourceText, unsigned& id) {
    if (sourceText.isEmpty() || sourceText.size() > 9) {
        return false;
    }
    id = 0;
    for (char digit : sourceText) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        id = id * 10 + static_cast<unsigned>(digit - '0');
    }
    return true;
}

bool ReadMessages(QByteArrayView block, QHash<unsigned, QString>& texts,
                  QSet<qsizetype>& recordStarts) {
    Reader reader(block);
    while (!reader.AtEnd()) {
        recordStarts.insert(reader.Position());
        Message message;
        if (!ReadMessage(reader, message)) {
            return false;
        }
        unsigned id = 0;
        // Looked up without context or comment, as an id-based catalogue is.
        if (message.hasTranslation && message.context.isEmpty() && message.comment.isEmpty() &&
            StringId(message.sourceText, id)) {
            texts.insert(id, message.translation);
        }
    }
    return true;
}

}  // namespace

std::optional<LanguageModule> LanguageModule::Parse(QByteArrayView bytes) {
    Reader reader(bytes);
    QByteArrayView magic;
    if (!reader.Bytes(Magic.size(), magic) ||
        magic != QByteArrayView(reinterpret_cast<const char*>(Magic.data()), Magic.size())) {
        return std::nullopt;
    }
    LanguageModule module;
    QByteArrayView hashes;
    QSet<qsizetype> recordStarts;
    while (!reader.AtEnd()) {
        std::uint8_t tag = 0;
        QByteArrayView block;
        if (!reader.Byte(tag) || !reader.Sized(block)) {
            return std::nullopt;
        }
        if (tag == HashBlockTag) {
            hashes = block;
        } else if (tag == MessageBlockTag && !ReadMessages(block, module.texts_, recordStarts)) {
            return std::nullopt;
        }
    }
    if (hashes.size() % HashEntrySize != 0) {
        return std::nullopt;
    }
    for (qsizetype entry = 0; entry < hashes.size(); entry += HashEntrySize) {
        const auto offset = qFromBigEndian<std::uint32_t>(hashes.data() + entry + HashOffsetOffset);
        if (!recordStarts.contains(offset)) {
            return std::nullopt;
        }
    }
    return module;
}

}  // namespace tmv14
