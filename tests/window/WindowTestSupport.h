#pragma once
// Helpers of the window tests: a game folder with a card set file, an error
// report that records instead of showing a box, windows that join by clicks,
// and mouse input as a real mouse gives it.

#include "CardSet.h"
#include "ErrorReport.h"
#include "TestSupport.h"
#include "Voru01.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The card set file the build puts beside the programs.
inline QString BuiltCardSetFile() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(CardSetFileName);
}

// A temporary game folder; with a card set file when asked.
struct GameFolder {
    QTemporaryDir Dir;

    QString Path() const { return Dir.path(); }
    QString File(const QString& name) const { return Dir.filePath(name); }

    void CopyBuiltCardSet() const {
        ASSERT_TRUE(QFile::copy(BuiltCardSetFile(), File(CardSetFileName)));
    }
    void WriteCardSet(const QByteArray& text) const {
        QFile file(File(CardSetFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

// Records every message handed to the error report while it lives.
struct CapturedErrors {
    QStringList Messages;
    TErrorReporter Old;

    CapturedErrors() {
        Old = SetErrorReporter([this](const QString& message) { Messages << message; });
    }
    ~CapturedErrors() { SetErrorReporter(Old); }
};

// A click, then the double click on the same spot, then its release: what a
// mouse delivers for a double click.
inline void DoubleClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    QTest::mouseDClick(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
}

inline void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

// A window on a game folder that answers the name question with a fixed name
// and polls faster than in play.
inline std::unique_ptr<TForm1> MakeWindow(const GameFolder& folder, const QString& name) {
    auto window = std::make_unique<TForm1>(nullptr, folder.Path());
    window->Voru1->PollInterval = 10;
    window->NameQuery = [name](QString& answer) {
        answer = name;
        return true;
    };
    window->show();
    return window;
}

// The hand's cards still in play.
inline std::vector<TCard*> VisibleHand(const TForm1& window) {
    std::vector<TCard*> cards;
    for (TCard* card : window.RokaCards->Cards.Objects)
        if (!card->isHidden()) cards.push_back(card);
    return cards;
}

inline uint16_t CodeOf(const TCard* card) {
    return TCardsPanel::CardCode(card->Value(), card->Suit());
}

inline bool ShowsFace(const TCard* card, uint16_t code) {
    return !card->ShowDeck() && CodeOf(card) == code;
}
