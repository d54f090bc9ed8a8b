#include "server/StatePatch.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Deeper than any state: a patch nested further is no patch of a state.
constexpr int MaxDepth = 16;
const QString Append = QStringLiteral("+");
const QString Every = QStringLiteral("*");

qsizetype CompactSize(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).size() - 2;
}

bool Diff(const QJsonValue& before, const QJsonValue& after, QJsonValue& patch);

bool DiffObject(const QJsonObject& before, const QJsonObject& after, QJsonObject& patch) {
    for (auto it = after.begin(); it != after.end(); ++it) {
        // A null would read as taking the field away.
        if (it->isNull()) return false;
        const auto was = before.constFind(it.key());
        if (was == before.constEnd()) {
            patch.insert(it.key(), *it);
        } else if (*was != *it) {
            QJsonValue change;
            if (!Diff(*was, *it, change)) return false;
            patch.insert(it.key(), change);
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key())) patch.insert(it.key(), QJsonValue::Null);
    return true;
}

// (Each item of a list is changed by the member "*" first, then by the
// member of its position; "+" appends after both.)
QJsonValue DiffArray(const QJsonArray& before, const QJsonArray& after) {
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < common && before[same] == after[same])
        ++same;
    if (same == before.size()) {
        // Only grown, as the score sheet and the finished tricks grow.
        QJsonArray added;
        for (qsizetype i = same; i < after.size(); ++i)
            added.append(after[i]);
        const QJsonObject append{{Append, added}};
        return CompactSize(append) < CompactSize(after) ? QJsonValue(append) : QJsonValue(after);
    }
    if (before.size() == after.size()) {
        // Some items changed in place (a seat's OK, a card on the trick):
        // by position, when that is shorter than the whole list.
        QJsonObject items;
        // The same change of every item (every seat's OK taken back at a
        // finished trick) is written once.
        bool alike = same == 0;
        QJsonValue first;
        for (qsizetype i = same; i < after.size(); ++i) {
            if (before[i] == after[i]) {
                alike = false;
                continue;
            }
            QJsonValue change;
            if (!Diff(before[i], after[i], change)) return after;
            if (i == 0) first = change;
            alike = alike && change == first;
            items.insert(QString::number(i), change);
        }
        if (alike && after.size() > 1) items = QJsonObject{{Every, first}};
        if (CompactSize(items) < CompactSize(after)) return items;
    }
    return after;
}

bool Diff(const QJsonValue& before, const QJsonValue& after, QJsonValue& patch) {
    if (after.isNull()) return false;
    if (before.isObject() && after.isObject()) {
        QJsonObject change;
        if (!DiffObject(before.toObject(), after.toObject(), change)) return false;
        patch = change;
        return true;
    }
    if (before.isArray() && after.isArray()) {
        patch = DiffArray(before.toArray(), after.toArray());
        return true;
    }
    // An object in place of a list would read as changes of its items.
    if (before.isArray() && after.isObject()) return false;
    patch = after;
    return true;
}

bool Apply(QJsonValue& target, const QJsonValue& patch, int depth);

bool ApplyObject(QJsonObject& target, const QJsonObject& patch, int depth) {
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it->isNull()) {
            target.remove(it.key());
            continue;
        }
        QJsonValue field = target.value(it.key());
        if (!Apply(field, *it, depth + 1)) return false;
        target.insert(it.key(), field);
    }
    return true;
}

bool ApplyArray(QJsonArray& target, const QJsonObject& patch, int depth) {
    const qsizetype size = target.size();
    if (patch.contains(Every)) {
        const QJsonValue change = patch[Every];
        if (change.isNull()) return false;
        for (qsizetype i = 0; i < size; ++i) {
            QJsonValue item = target[i];
            if (!Apply(item, change, depth + 1)) return false;
            target[i] = item;
        }
    }
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.key() == Append || it.key() == Every) continue;
        bool number = false;
        const qsizetype i = it.key().toLongLong(&number);
        if (!number || i < 0 || i >= size || it->isNull()) return false;
        QJsonValue item = target[i];
        if (!Apply(item, *it, depth + 1)) return false;
        target[i] = item;
    }
    if (patch.contains(Append)) {
        const QJsonValue added = patch[Append];
        if (!added.isArray()) return false;
        for (const QJsonValue& item : added.toArray())
            target.append(item);
    }
    return true;
}

bool Apply(QJsonValue& target, const QJsonValue& patch, int depth) {
    if (depth > MaxDepth || patch.isNull()) return false;
    if (patch.isObject() && target.isObject()) {
        QJsonObject object = target.toObject();
        if (!ApplyObject(object, patch.toObject(), depth)) return false;
        target = object;
        return true;
    }
    if (patch.isObject() && target.isArray()) {
        QJsonArray array = target.toArray();
        if (!ApplyArray(array, patch.toObject(), depth)) return false;
        target = array;
        return true;
    }
    target = patch;
    return true;
}

} // namespace

bool StatePatch(const QJsonObject& before, const QJsonObject& after, QJsonObject& patch) {
    patch = QJsonObject();
    return DiffObject(before, after, patch);
}

bool ApplyStatePatch(QJsonObject& state, const QJsonObject& change) {
    QJsonObject patch = change;
    patch.remove("type");
    patch.remove("n");
    QJsonObject next = state;
    if (!ApplyObject(next, patch, 0)) return false;
    state = next;
    return true;
}
