#include "server/StateStreams.h"

#include "server/JsonText.h"
#include "server/StateTextPatch.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 AgainWindowMs = 60000;

QJsonArray RowsJson(const std::vector<TScoreRow>& rows, std::size_t from, std::size_t to) {
    QJsonArray list;
    for (std::size_t i = from; i < to; ++i)
        list.append(QJsonObject{{"defenderDelta", rows[i].DefenderDelta},
                                {"taker", rows[i].Taker},
                                {"takerDelta", rows[i].TakerDelta}});
    return list;
}

void RowsText(QByteArray& out, const std::vector<TScoreRow>& rows, std::size_t from,
              std::size_t to) {
    out.append('[');
    for (std::size_t i = from; i < to; ++i) {
        out.append(i > from ? ",{\"defenderDelta\":" : "{\"defenderDelta\":");
        JsonText::Int(out, rows[i].DefenderDelta);
        out.append(",\"taker\":");
        JsonText::Int(out, rows[i].Taker);
        out.append(",\"takerDelta\":");
        JsonText::Int(out, rows[i].TakerDelta);
        out.append('}');
    }
    out.append(']');
}

// A whole state frame as written (it begins with '{'), numbered.
QByteArray Numbered(const QByteArray& state, uint64_t number) {
    QByteArray out;
    out.reserve(state.size() + 24);
    out.append("{\"n\":").append(QByteArray::number(number)).append(',');
    out.append(state.constData() + 1, state.size() - 1);
    return out;
}

} // namespace

QByteArray TStateStreams::Next(int seat, uint64_t connection, int version, const TTable& table,
                               const TStateFrames& frames) {
    TStream& s = Seats[std::size_t(seat)];
    if (!connection) {
        s = TStream();
        return {};
    }
    if (version < 2) return frames.For(seat);
    // Both with an empty sheet: the rows are the client's own list, grown by
    // new rows only.
    QByteArray now = frames.For(seat, false);
    now.squeeze();
    const std::size_t rows = table.Rows().size();
    if (s.Connection == connection && rows == s.RowsSent && now == s.Last) return {};
    QByteArray members;
    if (s.Connection == connection && rows >= s.RowsSent && StateTextPatch(s.Last, now, members)) {
        if (rows > s.RowsSent) {
            if (!members.isEmpty()) members.append(',');
            members.append("\"rows\":{\"+\":");
            RowsText(members, table.Rows(), s.RowsSent, rows);
            members.append('}');
        }
        if (members.isEmpty()) return {};
        s.Last = std::move(now);
        s.RowsSent = rows;
        // A change frame is the patch and its number, and no type: it is by
        // far the most frequent frame, and a type would be a sixth of it.
        QByteArray frame;
        frame.reserve(members.size() + 24);
        frame.append('{').append(members).append(",\"n\":");
        JsonText::Int(frame, qint64(++s.Number));
        frame.append('}');
        return frame;
    }
    // A connection new to the seat, or a change no patch can say.
    if (s.Connection != connection) s = TStream();
    s.Connection = connection;
    s.Last = std::move(now);
    s.RowsSent = rows;
    return Numbered(frames.For(seat), ++s.Number);
}

QByteArray TStateStreams::Again(int seat, uint64_t connection, const TTable& table) {
    TStream& s = Seats[std::size_t(seat)];
    if (!connection || s.Connection != connection) return {};
    QJsonObject state = QJsonDocument::fromJson(s.Last).object();
    state.insert("rows", RowsJson(table.Rows(), 0, std::min(s.RowsSent, table.Rows().size())));
    state.insert("n", qint64(++s.Number));
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

bool TStateStreams::MayAskAgain(int seat, qint64 now) {
    TStream& s = Seats[std::size_t(seat)];
    if (now - s.AgainWindow >= AgainWindowMs) {
        s.AgainWindow = now;
        s.AgainCount = 0;
    }
    if (s.AgainCount >= AgainPerMinute) return false;
    ++s.AgainCount;
    return true;
}
