#pragma once

#include <QValidator>

#include <cstddef>

namespace ovex {

// Refuses an edit whose text would take more than max_bytes in the system's 8-bit encoding, where one
// character may take several bytes. Typing and pasting past the limit leave the text as it was.
class Byte_limit final : public QValidator {
public:
    Byte_limit(std::size_t max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}

    State validate(QString& input, int& position) const override;
    std::size_t max_bytes() const { return max_bytes_; }

private:
    std::size_t max_bytes_;
};

// The text in the 8-bit encoding, whole characters dropped from its end until it takes max_bytes or fewer.
// A text set by the program is not validated, so this guards what is sent.
QByteArray local_text_within(const QString& text, std::size_t max_bytes);

} // namespace ovex
