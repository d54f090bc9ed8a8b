#pragma once
// What the store keeps of a seat's token: its SHA-256, so a copy of the
// database opens no seat. A token has 256 random bits, so no salt or slow
// hash is needed: nobody can guess one from its hash.

#include <QByteArray>
#include <QString>

// 32 bytes.
QByteArray TokenHash(const QString& token);
// Takes as long for a near miss as for a far one.
bool SameTokenHash(const QByteArray& a, const QByteArray& b);
