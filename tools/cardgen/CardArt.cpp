/*
 * Lists the card images by name and turns a name back into its drawing, a back's place in
 * BackNames being its design number.
 */
#include "CardArt.h"

const char* const BackNames[12] = {"STD1",    "STD2",  "FISHES1", "FISHES2", "BEACH",  "LEAVES1",
                                   "LEAVES2", "ROBOT", "ROSES",   "SHELL",   "CASTLE", "HAND"};

QStringList CardImageNames() {
    QStringList names;
    for (const char* suit : {"S", "D", "C", "H"})
        for (int value = 1; value <= 13; ++value)
            names << QString(suit) + QString::number(value);
    for (const char* back : BackNames)
        names << back;
    return names;
}

QImage DrawCardImage(const QString& name, int factor) {
    // Backs are tried first, since STD1, CASTLE and HAND also begin with suit letters.
    for (int design = 0; design < 12; ++design)
        if (name == BackNames[design]) return DrawBack(design, factor);
    // H12 gives suit 3, value 12.
    const int suit = QString("SDCH").indexOf(name.at(0));
    return DrawFace(suit, name.mid(1).toInt(), factor);
}
