#pragma once
// Table codes and seat tokens, both drawn from the system's secure random
// source, and the comparison of a token that takes as long for a near miss
// as for a far one.

#include <QString>

// Two groups of four signs of Crockford's base 32 (the digits and the
// letters but I, L, O and U): 40 bits. Read out and typed as "ABCD-EF12", in
// any case, with or without the dash; a typed O is read as 0 and an I or L
// as 1, so no two signs look alike. A guesser meets only live tables, and the
// server caps failed joins per address.
//
// A server that is one of several behind a proxy puts its own sign (one of
// the same signs) before the 40 random bits, so the proxy can send a code to
// the process that made it by its first sign; such a code is read as three
// groups of three, "B7W-MPA-M31".
QString NewTableCode(QChar prefix = QChar());
// Whether sign can begin the codes of one server: one sign of the code's own,
// in any case; a look-alike (O, I, L) cannot, as it would be read as another.
bool IsCodePrefix(QChar sign);
// The code as it is stored, from what a person typed (eight signs, or nine
// with a server's sign); empty when it cannot be one.
QString NormalTableCode(const QString& typed);
// 32 bytes (256 bits) as 64 hex digits.
QString NewSeatToken();
bool SameToken(const QString& a, const QString& b);
