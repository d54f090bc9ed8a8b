/*
 * Draws table codes and seat tokens from the system's random generator, brings typed codes to
 * their stored form and compares tokens. A new code goes through the same normalising as a typed
 * one, so the two always compare in one form.
 */
#include "server/Secrets.h"

#include <QRandomGenerator>

#include <cstring>

namespace {
const char CodeSigns[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int CodeSignCount = sizeof CodeSigns - 1;
constexpr int CodeGroup = 4;
} // namespace

bool IsCodePrefix(QChar sign) {
    // The test against 0 is needed because strchr also finds the terminating null.
    return sign.unicode() > 0 && sign.unicode() < 128 &&
           std::strchr(CodeSigns, sign.toUpper().toLatin1()) != nullptr;
}

QString NewTableCode(QChar prefix) {
    QString signs;
    if (!prefix.isNull()) signs += prefix.toUpper();
    for (int i = 0; i < 2 * CodeGroup; ++i)
        signs += QChar(CodeSigns[QRandomGenerator::system()->bounded(CodeSignCount)]);
    return NormalTableCode(signs);
}

QString NormalTableCode(const QString& typed) {
    QString signs;
    for (QChar c : typed.toUpper()) {
        if (c == '-' || c == ' ') continue;
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        if (c.unicode() == 0 || c.unicode() > 127 || !std::strchr(CodeSigns, c.toLatin1()))
            return {};
        signs += c;
    }
    if (signs.size() == 2 * CodeGroup) return signs.left(CodeGroup) + '-' + signs.mid(CodeGroup);
    if (signs.size() == 2 * CodeGroup + 1)
        return signs.left(3) + '-' + signs.mid(3, 3) + '-' + signs.mid(6);
    return {};
}

QString NewSeatToken() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    // Each word is padded to 8 digits, so 0x1F adds "0000001f" and the length is always 64.
    QString token;
    for (quint32 w : words)
        token += QString("%1").arg(w, 8, 16, QChar('0'));
    return token;
}

bool SameToken(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    // Gathers the differences of all characters instead of returning at the first.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}
