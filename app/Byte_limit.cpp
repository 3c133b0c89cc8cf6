#include "app/Byte_limit.h"

namespace ovex {

QValidator::State Byte_limit::validate(QString& input, int&) const {
    return static_cast<std::size_t>(input.toLocal8Bit().size()) <= max_bytes_ ? Acceptable : Invalid;
}

QByteArray local_text_within(const QString& text, std::size_t max_bytes) {
    QString kept = text;
    QByteArray bytes = kept.toLocal8Bit();
    while (static_cast<std::size_t>(bytes.size()) > max_bytes) {
        // A character outside the basic plane is two code units; never keep half of one.
        const bool pair =
            kept.size() >= 2 && kept.back().isLowSurrogate() && kept.at(kept.size() - 2).isHighSurrogate();
        kept.chop(pair ? 2 : 1);
        bytes = kept.toLocal8Bit();
    }
    return bytes;
}

} // namespace ovex
