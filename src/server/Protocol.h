#pragma once
// The messages a client sends to the game server, read from one text frame.
// The reader never trusts the frame: anything that is not exactly one of the
// messages (ClientMessage.h), with fields of the right kinds and ranges, is refused with
// a reason and nothing else happens. docs/online-protocol.md is the
// description for writers of other clients.

#include "server/ClientMessage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The newest protocol version; the server still speaks every one from the
// oldest on, as its hello names.
constexpr int ProtocolVersion = 2;
constexpr int OldestProtocolVersion = 1;
// The refusal of another version names the two.
static_assert(ProtocolVersion == OldestProtocolVersion + 1);
// The largest frame a client may send; the messages are far smaller.
constexpr int MaxClientFrameBytes = 4096;
// The longest text a say may carry (UTF-16 units); what is said is cut
// shorter still (TableTalk.h).
constexpr int MaxSaidLength = 1000;
// The longest password, in characters; a pass phrase fits.
constexpr int MaxPasswordLength = 256;

// The most seat tokens one myGames names.
constexpr int MaxHistoryTokens = 20;
// The longest name a player message asks for (a seat's name's cap).
constexpr int MaxAskedNameLength = 25;

// Reads one frame; false, with why in error, when it is no message of the protocol.
bool ParseClientMessage(const QByteArray& frame, TClientMessage& message, QString& error);
