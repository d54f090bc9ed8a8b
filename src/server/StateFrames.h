#pragma once
// The state frames of one change at a table, written straight as bytes: the
// same bytes QJsonDocument::Compact makes of TableStateFor (TableState.h),
// which stays the plain description of a state. What every seat shares
// (stage, players, score sheet, ...) is written once per change; each seat
// adds only its own moves, seat number and view of the deal.

#include "server/Table.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The score sheet of a table as JSON, kept from change to change: rows are
// only ever added, so only a new row is written.
class TSheetJson {
  public:
    // The rows as a JSON list.
    const QByteArray& Of(const std::vector<TScoreRow>& rows);

  private:
    QByteArray Text = "[]";
    std::size_t Written = 0;
};

class TStateFrames {
  public:
    TStateFrames(const TTable& table, const QString& code, TSheetJson& sheet);
    // The state frame of seat 1..3, or of a watcher (seat 0); without rows, its score sheet is left
    // empty (a change frame of version 2 carries only the new rows).
    QByteArray For(int seat, bool rows = true) const;

  private:
    const TTable& Table;
    // The shared parts, in the order of the keys: before "moves", between
    // "moves" and the rows, the rows, and between "seat" and "view".
    QByteArray Head;
    QByteArray Middle;
    QByteArray Rows;
    QByteArray Tail;
};
