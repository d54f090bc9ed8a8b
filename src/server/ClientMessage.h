#pragma once
// One message a client sends to the game server, as the protocol's reader
// (Protocol.h) gives it: its type and the fields of that type.

#include "rules/SeatView.h"

#include <QString>
#include <QStringList>
#include <cstdint>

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
        MyGames,        // tokens (optional): the games of this connection's seats
        RecentGames,    // the server's most recent finished games
        Lobby,          // follow (optional): the open tables, listed live
        PlayNow,        // name, computers, level, wait, whenAway (all but name optional)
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
