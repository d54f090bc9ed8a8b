#include "server/PlayerName.h"

#include "server/Table.h"

#include <QList>

// Names are UTF-8 end to end: whole characters are kept (an emoji is two
// UTF-16 units, neither printable alone) and the cut counts characters.
// The blanks at the ends go after the rest is dropped, so a dropped
// character leaves no space behind.
QString CleanName(const QString& name, const QString& fallback) {
    QList<char32_t> kept;
    for (const char32_t c : name.toUcs4())
        if (QChar::isPrint(c) && kept.size() < TTable::MaxNameLength) kept.push_back(c);
    const QString clean = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    return clean.isEmpty() ? fallback : clean;
}

QString NameKey(const QString& name) {
    return name.normalized(QString::NormalizationForm_KC).toCaseFolded().simplified();
}
