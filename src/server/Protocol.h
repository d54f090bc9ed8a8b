#pragma once
// The messages a client sends to the game server, read from one text frame.
// The reader never trusts the frame: anything that is not exactly one of the
// messages below, with fields of the right kinds and ranges, is refused with
// a reason and nothing else happens. docs/online-protocol.md is the
// description for writers of other clients.

#include "rules/SeatView.h"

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

struct TClientMessage {
    enum TType {
        Hello,       // version
        NewTable,    // moveClockMs, moveReserveMs (both optional)
        Join,        // code, name
        Resume,      // code, token
        AddComputer, // level, name (optional)
        Deal,        //
        Bid,         // bid
        LayAway,     // first, second
        Play,        // first
        Ok,          //
        Leave,       //
        Hint,        //
        Sync,        // (version 2)
        Watch,       // code, name (optional)
        Say,         // text or phrase
        // Accounts (docs/online-protocol.md, "Accounts"); any version.
        MakeAccount,    // name, password
        LogIn,          // name, password
        LogInSession,   // token: the session
        LogOut,         //
        ChangePassword, // password, newPassword
        DeleteAccount,  // password
        MyGames,     // tokens (optional): the games of this connection's seats
        RecentGames, // the server's most recent finished games
        Lobby,       // follow (optional): the open tables, listed live
        PlayNow,     // name, computers, level, wait, whenAway (all but name optional)
        // Ratings (docs/online-protocol.md, "Ratings"); any version.
        Leaderboard, //  the rated players, best first
        PlayerPage   // name: a rated player's figures and rating course
    };
    TType Type = Hello;
    int Version = 0;
    QString Code;
    QString Name;
    QString Token;
    QString Level;
    // Never logged, never echoed in a refusal.
    QString Password;
    QString NewPassword;
    TBid Choice = TBid::None;
    uint16_t First = 0;
    uint16_t Second = 0;
    // A new table's move clock; 0: none.
    int MoveClockMs = 0;
    int MoveReserveMs = 0;
    // newTable: whether others may watch the table.
    bool Watchers = true;
    QString Text;   // say: a line of the sender's own
    QString Phrase; // say: one of the ready phrases (TableTalk.h)
    bool SaysPhrase = false;
    QStringList Tokens; // seat tokens of earlier tables (myGames)
    // The options of a new table (newTable, playNow), and of Play now.
    bool Open = false;
    QString WhenAway; // "end" or "computer"; empty: "end"
    bool Computers = false;
    int WaitMs = 0; // 0: the server's own wait
    bool Follow = true;
};

// The most seat tokens one myGames names.
constexpr int MaxHistoryTokens = 20;
// The longest name a player message asks for (a seat's name's cap).
constexpr int MaxAskedNameLength = 25;

// Reads one frame; false, with why in error, when it is no message of the protocol.
bool ParseClientMessage(const QByteArray& frame, TClientMessage& message, QString& error);
