#pragma once
// Helpers of the window tests: a game folder with a card set file, an error
// report that records instead of showing a box (or that shows the program's
// own box and closes it), windows that join by clicks, and mouse input as a
// real mouse gives it.

#include "ErrorCapture.h"
#include "GameFolder.h"
#include "TestSupport.h"
#include "game/CardSet.h"
#include "game/Seat.h"
#include "platform/ErrorReport.h"
#include "platform/RecordFile.h"
#include "window/Application.h"
#include "window/Voru01.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Texts in failure messages as text, not as the bytes of QChar.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Records every message handed to the error report while it lives.
using CapturedErrors = TCapturedErrors;

// Shows every error in the program's own error box, as the program does, and
// records the text of each box as it opens; the box is then closed, as the
// player closes it with OK.
class ErrorBoxes : public QObject {
  public:
    QStringList Texts;

    ErrorBoxes() {
        Old = SetErrorReporter(MessageBoxReporter());
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ErrorBoxes() override {
        QCoreApplication::instance()->removeEventFilter(this);
        SetErrorReporter(Old);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            Texts << box->text();
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            QMetaObject::invokeMethod(
                box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    TErrorReporter Old;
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
inline std::unique_ptr<TForm1> MakeWindow(const QString& folder, const QString& name) {
    auto window = std::make_unique<TForm1>(nullptr, folder);
    // The window's own settings (the last name) stay in the test's folder.
    window->WindowSettingsFile = QDir(folder).filePath("window.ini");
    window->Voru1->PollInterval = 10;
    window->NameQuery = [name](QString& answer) {
        answer = name;
        return true;
    };
    // A name the file cuts is said in a box of its own; tests that care ask.
    window->NameNote = [](const QString&) {};
    window->show();
    return window;
}

inline std::unique_ptr<TForm1> MakeWindow(const GameFolder& folder, const QString& name) {
    return MakeWindow(folder.Path(), name);
}

// Waits until the window's game component has ticked n more times.
inline bool TicksPass(const TForm1& window, unsigned long n) {
    return TicksPass(*window.Voru1, n);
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

// The codes of the window's hand that the follow rule lets it play now.
inline std::vector<uint16_t> PlayableInHand(const TForm1& window) {
    return window.Seat.PlayableCards();
}

// Plays the hand card of this code by a double click, as a player does.
inline void DoubleClickInHand(const TForm1& window, uint16_t code) {
    for (TCard* card : VisibleHand(window))
        if (CodeOf(card) == code) {
            DoubleClick(card);
            break;
        }
}

// Three windows on one game folder, joined in order so that each window's
// player number is its index in W; no error may be reported meanwhile. The
// tests differ in how a window joins and in what they hook up before it does.
class TThreeWindows : public ::testing::Test {
  protected:
    GameFolder Folder;
    CapturedErrors Errors;
    const QStringList Names;                  // by player number, none at 0
    std::array<std::unique_ptr<TForm1>, 4> W; // by player number

    explicit TThreeWindows(QStringList names = {"", "Anna", "Bert", "Cora"})
        : Names(std::move(names)) {}

    // Called once the window exists and before it joins.
    virtual void BeforeJoin(int /*p*/) {}
    virtual void Join(int p) { Click(W[p]->SpeedButton1); }
    // Said when a window did not get its player number.
    virtual const char* JoinNote() const { return ""; }

    void SetUp() override {
        Folder.CopyBuiltCardSet();
        OpenAndJoin();
    }

    // Three new windows join, in order.
    void OpenAndJoin() {
        for (int p = 1; p <= 3; ++p) {
            W[p] = MakeWindow(Folder, Names[p]);
            BeforeJoin(p);
            Join(p);
            ASSERT_EQ(W[p]->Voru1->MyNumber(), p) << JoinNote();
        }
    }

    void TearDown() override {
        EXPECT_TRUE(Errors.Messages.isEmpty()) << Errors.Messages.join('\n').toStdString();
    }

    TForm1& P(int p) { return *W[p]; }

    // False too when a window has been closed.
    bool All(const std::function<bool(TForm1&)>& condition) {
        for (int p = 1; p <= 3; ++p)
            if (!W[p] || !condition(*W[p])) return false;
        return true;
    }

    // The next deal is announced and every copy has taken it up. Dial stays
    // shown through a deal, and the copy that posts the new deal knows its
    // dealer before its poll hears it, so only the record's idle entries
    // tell that all three have heard it.
    bool AllHeardNewDeal(int dealer) {
        const TGameRecord rec = Folder.Record();
        for (int p = 1; p <= 3; ++p)
            if (rec.Actions[p] != actIdle) return false;
        return All(
            [dealer](TForm1& w) { return !w.DialBtn->isHidden() && w.Voru1->Dealer() == dealer; });
    }
};
