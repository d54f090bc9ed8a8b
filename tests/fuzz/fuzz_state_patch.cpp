// Two lines of any text, read as a state and a change frame of protocol
// version 2, or as two states: a client applying any change to any state
// must not crash, and leaves its state as it was when the change does not
// fit; the server's patch of two states' text, applied to the first, must
// give the second.
//
// links: voru_server_lib

#include "FuzzSupport.h"
#include "server/StatePatch.h"
#include "server/StateTextPatch.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The object a text holds, and whether the text is that object's compact
// JSON, as the server's state writer writes a state.
QJsonObject Read(const QByteArray& text, bool& compact) {
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    compact = doc.isObject() && doc.toJson(QJsonDocument::Compact) == text;
    return doc.object();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = Bytes(data, size);
    CurrentInput = QString::fromUtf8(input.left(200));
    const qsizetype cut = input.indexOf('\n');
    const QByteArray first = cut < 0 ? input : input.left(cut);
    const QByteArray second = cut < 0 ? QByteArray() : input.mid(cut + 1);
    bool firstCompact = false, secondCompact = false;
    const QJsonObject state = Read(first, firstCompact);
    const QJsonObject change = Read(second, secondCompact);

    QJsonObject patched = state;
    if (!ApplyStatePatch(patched, change))
        Check(patched == state, "a change that did not fit changed the state");

    QByteArray members;
    if (StateTextPatch(first, second, members) && firstCompact && secondCompact) {
        QJsonObject plain;
        const QJsonDocument patch = QJsonDocument::fromJson("{" + members + "}");
        Check(patch.isObject(), "the patch of two states is no JSON object",
              QString::fromUtf8(members.left(200)));
        QJsonObject made = state;
        Check(ApplyStatePatch(made, patch.object()), "the patch of two states does not fit");
        // A change frame's own members: no patch changes them (a state has
        // no "n", and its "type" is always "state").
        QJsonObject wanted = change;
        for (const char* own : {"type", "n"}) {
            made.remove(own);
            wanted.remove(own);
        }
        Check(made == wanted, "the patch of two states does not make the second",
              QString::fromUtf8(members.left(200)));
        Check(StatePatch(state, change, plain) && plain == patch.object(),
              "the patch of two states' text is not that of the states");
    }
    return 0;
}
