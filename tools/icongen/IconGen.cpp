// icongen: draws the program's icon in the usual sizes of the hicolor theme.
//
//   icongen <folder> <name>
//
// writes <folder>/hicolor/NxN/apps/<name>.png for every size. The build runs
// it, so the icon follows the card art's suit signs whenever they change.

#include "IconArt.h"

#include <QDir>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen <folder> <name>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QString("%1/hicolor/%2x%2/apps").arg(folder).arg(size);
        const QString file = QDir(dir).filePath(name + ".png");
        if (!QDir().mkpath(dir) || !DrawIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
