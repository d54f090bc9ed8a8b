#pragma once
// JSON written straight into bytes, exactly as QJsonDocument::Compact writes
// the same values: the state frames go out thousands of times a second, and
// building a QJsonObject for each costs far more than the sending. The
// writer of a frame puts the keys of an object in order itself (QJsonObject
// sorts them), so the bytes stay those a client has always received.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace JsonText {

void Int(QByteArray& out, qint64 n);
void Bool(QByteArray& out, bool b);
// A string with its quotes, escaped as Qt escapes it.
void String(QByteArray& out, const QString& s);
// A word of letters and digits, quoted: nothing in it needs escaping.
inline void Word(QByteArray& out, const char* word) {
    out.append('"').append(word).append('"');
}
// A list of whole numbers: [1,2,3].
void Ints(QByteArray& out, const uint16_t* first, std::size_t count);
inline void Ints(QByteArray& out, const std::vector<uint16_t>& list) {
    Ints(out, list.data(), list.size());
}

} // namespace JsonText
