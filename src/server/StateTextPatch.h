#pragma once
// The patch of StatePatch.h, worked out on the text of two states as the
// state writer writes them (StateFrames.h: compact JSON, its members in the
// order of their keys) rather than on QJsonObjects: a change at a table
// makes one for every seat of version 2, and reading both states into
// QJsonObjects and writing the patch back cost four times what the whole
// state of version 1 costs. It yields the same patch as StatePatch (the
// server's tests compare the two at every change of many random games).

#include <QByteArray>
#include <QByteArrayView>

// The members of the patch that turns before into after (without the
// braces around them; empty when the two are equal); false when no patch
// can say the change, or a text is not one the state writer writes.
bool StateTextPatch(QByteArrayView before, QByteArrayView after, QByteArray& members);
