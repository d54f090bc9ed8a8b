/*
 * Hashes a token's UTF-8 bytes, and compares two hashes without stopping at the first difference.
 */
#include "server/TokenHash.h"

#include <QCryptographicHash>

QByteArray TokenHash(const QString& token) {
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

bool SameTokenHash(const QByteArray& a, const QByteArray& b) {
    // Two empty arrays do not match either.
    if (a.size() != b.size() || a.isEmpty()) return false;
    unsigned diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(uint8_t(a[i]) ^ uint8_t(b[i]));
    return diff == 0;
}
