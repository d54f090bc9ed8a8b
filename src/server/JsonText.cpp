/*
 * Appends single JSON values to the caller's buffer; commas and braces between them are the
 * caller's, except inside Ints.
 */
#include "server/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>

namespace JsonText {

void Int(QByteArray& out, qint64 n) {
    // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
    // so the length comes from its end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end - digits);
}

void Bool(QByteArray& out, bool b) {
    out.append(b ? "true" : "false");
}

void String(QByteArray& out, const QString& s) {
    // The whole string is checked before anything is appended, so the fallback never follows a
    // half-written one.
    for (QChar c : s)
        if (c.unicode() >= 0x80) {
            // Rare (names): Qt's own writer, so every character outside
            // ASCII comes out exactly as it always has.
            const QByteArray list = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
            // Drops the brackets of the one-element array, keeping the quoted string.
            out.append(list.constData() + 1, list.size() - 2);
            return;
        }
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0x20 && c != '"' && c != '\\') {
            out.append(char(c));
            continue;
        }
        out.append('\\');
        switch (c) {
        case '"':
            out.append('"');
            break;
        case '\\':
            out.append('\\');
            break;
        case '\b':
            out.append('b');
            break;
        case '\f':
            out.append('f');
            break;
        case '\n':
            out.append('n');
            break;
        case '\r':
            out.append('r');
            break;
        case '\t':
            out.append('t');
            break;
        default:
            out.append("u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xf]);
        }
    }
    out.append('"');
}

void Ints(QByteArray& out, const uint16_t* first, std::size_t count) {
    out.append('[');
    // With a count of zero, first is never read and the result is [].
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out.append(',');
        Int(out, first[i]);
    }
    out.append(']');
}

} // namespace JsonText
