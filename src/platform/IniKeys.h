#pragma once
// Names of the keys of one section of an INI file, in file order.

#include <QString>
#include <QStringList>

// A missing file, a file that is not a regular file (read without blocking,
// see ReadRegularFile) or a missing section gives an empty list. Section names
// compare without regard to case, as INI readers do.
QStringList ReadSectionKeys(const QString& fileName, const QString& section);

// The same for the text of an INI file.
QStringList SectionKeys(const QByteArray& text, const QString& section);
