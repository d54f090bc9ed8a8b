#pragma once
// What the tests that start headless players as processes share: where the
// program is, the card set file they deal from, and a game folder to start
// them in.

#include "game/GameRecord.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The players are built into the folder of the test programs.
inline QString PlayerPath() {
    return QCoreApplication::applicationDirPath() + "/voru-player";
}

// The 26 cards of the deck, as "Voru.Ini" lists them.
inline const char* const CardSetText =
    "[CARDS]\n"
    "47=\n45=\n48=\n46=\n43=\n41=\n44=\n42=\n2=\n38=\n50=\n34=\n30=\n"
    "26=\n1=\n37=\n49=\n33=\n3=\n39=\n51=\n35=\n4=\n40=\n52=\n36=\n";

// A game folder, with the card set file unless told otherwise, and headless
// players started in it.
class TPlayerFolder {
  public:
    QTemporaryDir Dir;

    explicit TPlayerFolder(bool withCardSet = true) {
        if (!withCardSet) return;
        QFile f(Dir.filePath("Voru.Ini"));
        f.open(QIODevice::WriteOnly);
        f.write(CardSetText);
    }

    // A player with these arguments after "--dir" and this folder.
    std::unique_ptr<QProcess> Start(const QStringList& args) const {
        auto process = std::make_unique<QProcess>();
        process->start(PlayerPath(), QStringList{"--dir", Dir.path()} + args);
        return process;
    }

    TGameRecord Record() const {
        TGameRecord rec{};
        QFile f(Dir.filePath("Voru.rec"));
        if (f.open(QIODevice::ReadOnly)) f.read(reinterpret_cast<char*>(&rec), sizeof rec);
        return rec;
    }
    qint64 RecordFileSize() const { return QFile(Dir.filePath("Voru.rec")).size(); }
};
