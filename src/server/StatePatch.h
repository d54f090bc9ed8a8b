#pragma once
// The change frames of protocol version 2: what turns the state a client
// holds into the next one. A patch is a JSON object whose members name the
// fields that changed:
//
// - in an object, a member replaces the field of that name, or, when both
//   are objects, or the field is a list and the member an object, changes
//   it by the same rules; null takes the field away;
// - in a list, an object's member "*" changes every item, a member named by
//   a position (from 0) changes the item there, and "+" appends its list's
//   items;
// - any other value replaces the field whole.
//
// The server writes a patch (StatePatch) and every client applies it
// (ApplyStatePatch) to the one whole state it keeps, so what it draws from
// stays the state of version 1. docs/online-protocol.md describes it for
// writers of other clients.

#include <QJsonObject>

// The patch that turns before into after, empty when they are equal; false
// when a change cannot be written as a patch (a list became an object, or a
// field null): the whole state must be sent instead.
bool StatePatch(const QJsonObject& before, const QJsonObject& after, QJsonObject& patch);

// Applies the members of a change frame (all but "n") to state.
// False, with state as it was, when the patch does not fit it (a position
// past a list's end, an append to what is no list): the client then asks for
// the whole state again.
bool ApplyStatePatch(QJsonObject& state, const QJsonObject& change);
