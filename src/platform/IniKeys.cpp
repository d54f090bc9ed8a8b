/*
 * Lists a section's key names by letting the INI parser call OnEntry for each entry, which appends
 * matching names to a collector passed as the user pointer.
 */
#include "platform/IniKeys.h"

#include "platform/FileKind.h"

#include <ini.h>

namespace {
struct KeyCollector {
    QString section;
    QStringList keys;
};

int OnEntry(void* user, const char* section, const char* name, const char*) {
    auto* collector = static_cast<KeyCollector*>(user);
    // Tested per entry, so a section that appears twice contributes both parts, and a repeated key
    // is listed again.
    if (name && QString::fromUtf8(section).compare(collector->section, Qt::CaseInsensitive) == 0)
        collector->keys << QString::fromUtf8(name);
    return 1; // keep going
}
} // namespace

QStringList ReadSectionKeys(const QString& fileName, const QString& section) {
    const TRegularFileText file = ReadRegularFile(fileName);
    // The reason for a failed read is discarded.
    return file.Read ? SectionKeys(file.Bytes, section) : QStringList();
}

QStringList SectionKeys(const QByteArray& text, const QString& section) {
    KeyCollector collector{section, {}};
    // A malformed line is skipped; the keys around it still count.
    ini_parse_string(text.constData(), OnEntry, &collector);
    return collector.keys;
}
