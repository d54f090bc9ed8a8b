#pragma once
// Table talk: the short lines players and watchers say at a table. A line
// is plain text: the server cuts it, shows its control characters as their
// pictures, and refuses one that holds markup, so no client ever gets
// anything but text to show. Players' lines reach the players and the
// watchers; a watcher's line reaches the watchers alone, so no watcher can
// tell a player what another holds. A table keeps its last lines for those
// who join, resume or watch later, and the store keeps them with the table
// (a talk step of its log) and no longer than it.

#include "server/PlayerName.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <deque>
#include <string>

// How much one connection and one address may say.
struct TTalkLimits {
    // Lines a second a connection may say on average, and the lines it may
    // save up for a burst.
    double PerSecond = 0.5;
    double Burst = 5;
    // Lines a minute from one address (behind a proxy: from the proxy).
    int PerAddressPerMinute = 60;
};

// The longest line, in characters, once cleaned.
constexpr int MaxTalkLength = 200;
// The ready phrases, as sent and shown.
constexpr const char* ReadyPhrases[] = {"Well played", "Thanks", "Oops", "Good luck"};

bool IsReadyPhrase(const QString& phrase);
// The line as it is shown: control characters as their pictures (a tab as
// U+2409, a line break as U+240A), other characters that show nothing or
// turn the text around (format characters, unassigned ones) as U+FFFD,
// blanks at the ends dropped, cut to MaxTalkLength characters. Empty when
// nothing is left.
QString CleanTalk(const QString& text);
// Whether the text holds markup: a tag ("<b>", "</i>", "<!--") or a
// character reference ("&lt;", "&#60;").
bool HoldsMarkup(const QString& text);

// The lines a connection may still say now; refilled with time.
class TTalkCredit {
  public:
    // Counts one line at now (ms); false when the connection has said too much.
    bool Take(qint64 now, const TTalkLimits& limits);

  private:
    double Credit = -1; // full at the first line
    qint64 Time = 0;
};

// One line said at a table.
struct TSaid {
    int Seat = 0;    // 1..3 for a player, 0 for a watcher
    int Watcher = 0; // the watcher's number at the table, 0 for a player
    QString Name;
    QString Text;
    bool Phrase = false; // one of the ready phrases
};

// The talk frame of a line: {"type":"talk","table":...,"seat":...,...}.
QByteArray TalkFrame(const QString& code, const TSaid& said);
// The line as the store keeps it (a JSON object's text), and back; false
// for a text that is no line this server could have kept.
std::string SaidToStored(const TSaid& said);
bool SaidFromStored(const std::string& stored, TSaid& said);

// A table's last lines, oldest first.
class TTableTalk {
  public:
    static constexpr std::size_t Kept = 30;
    void Add(const TSaid& said);
    const std::deque<TSaid>& Lines() const { return Said; }

  private:
    std::deque<TSaid> Said;
};
