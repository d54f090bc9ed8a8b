/*
 * Turns what people type into lines fit to show, limits how often they may speak, and converts
 * lines to and from JSON for clients and for the log. CleanTalk replaces characters that would not
 * show, trims blanks and cuts the length; SaidFromStored runs it again on a line read back, and
 * refuses the line if the text would change. TTalkCredit is a token bucket, and TTableTalk holds
 * the latest lines.
 */
#include "server/TableTalk.h"

#include "server/Table.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <algorithm>

namespace {

// The picture of a control character: U+2400 + c below space, U+2421 for delete.
constexpr char32_t ControlPictures = 0x2400;
constexpr char32_t DeletePicture = 0x2421;
constexpr char32_t Replacement = 0xFFFD;
// Joins the parts of an emoji; shows nothing alone and turns nothing around.
constexpr char32_t ZeroWidthJoiner = 0x200D;

bool Blank(char32_t c) {
    return c == ' ' || c == 0x3000 || c == 0xA0;
}

bool NameChar(QChar c) {
    return c.isLetterOrNumber() || c == '#';
}

} // namespace

bool IsReadyPhrase(const QString& phrase) {
    return std::any_of(std::begin(ReadyPhrases), std::end(ReadyPhrases),
                       [&](const char* p) { return phrase == QLatin1String(p); });
}

QString CleanTalk(const QString& text) {
    QList<char32_t> shown;
    // Works on code points, so an emoji outside the basic plane counts as one sign towards
    // MaxTalkLength, not two.
    for (const char32_t c : text.toUcs4()) {
        // A line feed, 0x0A, becomes U+240A. Format characters such as the right-to-left override
        // U+202E fail isPrint and become U+FFFD.
        if (c < 0x20)
            shown.push_back(ControlPictures + c);
        else if (c == 0x7F)
            shown.push_back(DeletePicture);
        else if (c == ZeroWidthJoiner || QChar::isPrint(c))
            shown.push_back(c);
        else
            shown.push_back(Replacement);
    }
    // Trimming comes after the replacement, so a leading tab is already a visible picture and
    // stays. A line of blanks alone ends with from equal to to and gives an empty string.
    qsizetype from = 0, to = shown.size();
    while (from < to && Blank(shown[from]))
        ++from;
    while (to > from && Blank(shown[to - 1]))
        --to;
    to = std::min(to, from + MaxTalkLength);
    return QString::fromUcs4(shown.constData() + from, to - from);
}

// Finds "<b", "</", "<!", "<?" and closed entities such as "&amp;" or "&#39;". "a < b" passes
// because a space follows the sign, and "&lt" passes without its semicolon.
bool HoldsMarkup(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar next = text[i + 1];
        if (text[i] == '<' && (next.isLetter() || next == '/' || next == '!' || next == '?'))
            return true;
        if (text[i] == '&' && NameChar(next)) {
            qsizetype j = i + 1;
            while (j < text.size() && NameChar(text[j]))
                ++j;
            if (j < text.size() && text[j] == ';') return true;
        }
    }
    return false;
}

bool TTalkCredit::Take(qint64 now, const TTalkLimits& limits) {
    // A negative Credit means nothing was taken yet, and the bucket starts full.
    if (Credit < 0) {
        Credit = limits.Burst;
    } else {
        // Times are in milliseconds: at 0.5 per second, 3000 ms add 1.5, never going above Burst.
        Credit = std::min(limits.Burst, Credit + double(now - Time) * limits.PerSecond / 1000.0);
    }
    // Moved on a refusal too, since the credit for that time is already added and would otherwise
    // count twice.
    Time = now;
    if (Credit < 1) return false;
    Credit -= 1;
    return true;
}

QByteArray TalkFrame(const QString& code, const TSaid& said) {
    return QJsonDocument(QJsonObject{{"type", "talk"},
                                     {"table", code},
                                     {"seat", said.Seat},
                                     {"watcher", said.Watcher},
                                     {"name", said.Name},
                                     {"text", said.Text},
                                     {"phrase", said.Phrase}})
        .toJson(QJsonDocument::Compact);
}

std::string SaidToStored(const TSaid& said) {
    return QJsonDocument(QJsonObject{{"seat", said.Seat},
                                     {"watcher", said.Watcher},
                                     {"name", said.Name},
                                     {"text", said.Text},
                                     {"phrase", said.Phrase}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// On false, said may already be partly overwritten, so the caller must not use it.
bool SaidFromStored(const std::string& stored, TSaid& said) {
    // A line, its name and the keys: far below this.
    if (stored.size() > 4096) return false;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(stored));
    const QJsonObject json = doc.object();
    const QJsonValue seat = json["seat"], watcher = json["watcher"];
    if (!doc.isObject() || !seat.isDouble() || !watcher.isDouble() || !json["name"].isString() ||
        !json["text"].isString() || !json["phrase"].isBool())
        return false;
    // A fraction such as 1.5 gives -1, which fits neither a player nor a watcher below.
    said.Seat = seat.toInt(-1);
    said.Watcher = watcher.toInt(-1);
    said.Name = json["name"].toString();
    said.Text = json["text"].toString();
    said.Phrase = json["phrase"].toBool();
    // What the server says is clean already; a damaged row is not shown.
    const bool player = said.Seat >= 1 && said.Seat <= 3 && said.Watcher == 0;
    const bool watching = said.Seat == 0 && said.Watcher >= 1;
    return (player || watching) && !said.Text.isEmpty() && CleanTalk(said.Text) == said.Text &&
           !said.Name.isEmpty() && said.Name.size() <= 200;
}

// The oldest lines fall out once there are more than Kept.
void TTableTalk::Add(const TSaid& said) {
    Said.push_back(said);
    while (Said.size() > Kept)
        Said.pop_front();
}
