// The window's online session on its own, with no window: it seats its
// player at a table of a server in this process and says so by its signals;
// it keeps the seat's token while the seat is played and when it is closed
// (so a session opened again takes the seat back without asking the name),
// and forgets it when the table is over for it. A session that may not play
// refuses before anything connects.

#include "OnlineTestSupport.h"
#include "platform/Exceptions.h"
#include "window/OnlineSession.h"

#include <QSettings>

namespace {

// A session over its own score sheet, with what it told recorded.
struct TSessionUnderTest {
    explicit TSessionUnderTest(const QTemporaryDir& dir) : Session(nullptr, Sheet) {
        Session.SettingsFile = dir.filePath("online.ini");
        Session.AskName = [this](QString& name) {
            ++NamesAsked;
            name = "Ann";
            return true;
        };
        QObject::connect(&Session, &TOnlineSession::Started,
                         [this](TPlayedSeat* seat, bool newSeat) {
                             StartedSeat = seat;
                             NewSeat = newSeat;
                         });
        QObject::connect(&Session, &TOnlineSession::Seated,
                         [this](const QString& code) { SeatedAt = code; });
        QObject::connect(&Session, &TOnlineSession::Step, [this](TSeatStage stage, bool) {
            if (stage == TSeatStage::Joined) ++JoinedSteps;
        });
        QObject::connect(&Session, &TOnlineSession::Status,
                         [this](const QString& text) { Said << text; });
        QObject::connect(&Session, &TOnlineSession::Ended, [this](const QString& why) {
            Ends << why;
            SeatAtEnd = Session.Seat;
        });
    }

    // The message of the refusal Play throws; empty when it throws none.
    QString Refusal(const TTableAddress& address) {
        try {
            Session.Play(address);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }

    TScoreSheet Sheet;
    TOnlineSession Session;
    int NamesAsked = 0;
    TPlayedSeat* StartedSeat = nullptr;
    bool NewSeat = false;
    QString SeatedAt;
    int JoinedSteps = 0;
    QStringList Said;
    QStringList Ends;
    TOnlineSeat* SeatAtEnd = nullptr;
};

// The seats' keys in the settings file: the tokens and the windows holding them.
QStringList SeatKeys(const QString& file) {
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup("seats");
    return settings.childKeys();
}

} // namespace

TEST(OnlineSession, SeatsItsPlayerKeepsTheTokenWhileTheSeatIsKeptAndForgetsItAtTheEnd) {
    TTestServer server;
    QTemporaryDir dir;
    CapturedErrors errors;
    QString code;
    int seat = 0;
    {
        TSessionUnderTest first(dir);
        first.Session.Play({server.Url, QString()});
        ASSERT_TRUE(first.Session.Seat);
        EXPECT_EQ(first.StartedSeat, first.Session.Seat);
        EXPECT_TRUE(first.NewSeat);
        EXPECT_EQ(first.NamesAsked, 1);
        ASSERT_FALSE(first.Said.isEmpty());
        EXPECT_EQ(first.Said.first(), "Connecting to 127.0.0.1...");
        ASSERT_TRUE(
            WaitFor([&] { return !first.SeatedAt.isEmpty() && first.JoinedSteps > 0; }, 10000));
        code = first.SeatedAt;
        seat = first.Session.Seat->Me();
        EXPECT_NE(seat, 0);
        EXPECT_EQ(first.Session.Seat->Connection->Table(), code);
        // The token, and this process as the one playing it; the user's alone.
        EXPECT_EQ(SeatKeys(first.Session.SettingsFile).size(), 2);
        EXPECT_EQ(QFileInfo(first.Session.SettingsFile).permissions() & 0x0077, 0);
        EXPECT_EQ(
            QSettings(first.Session.SettingsFile, QSettings::IniFormat).value("table").toString(),
            code);
        EXPECT_EQ(first.Refusal({server.Url, QString()}), TOnlineSession::PlaysAlreadyText);
        first.Session.Close();
        EXPECT_FALSE(first.Session.Seat);
        EXPECT_TRUE(first.Ends.isEmpty()) << "a closed seat is kept, not ended";
        EXPECT_EQ(SeatKeys(first.Session.SettingsFile).size(), 1) << "the token stays";
    }

    TSessionUnderTest again(dir);
    again.Session.Play({server.Url, code});
    EXPECT_FALSE(again.NewSeat);
    EXPECT_EQ(again.NamesAsked, 0) << "a kept seat is taken back under its own name";
    ASSERT_TRUE(WaitFor([&] { return again.SeatedAt == code; }, 10000));
    EXPECT_EQ(again.Session.Seat->Me(), seat);
    EXPECT_EQ(again.Session.Seat->NameOf(seat), "Ann");
    again.Session.End(QString());
    EXPECT_EQ(again.Ends, QStringList{QString()});
    EXPECT_FALSE(again.SeatAtEnd) << "the seat is let go before the end is told";
    EXPECT_TRUE(SeatKeys(again.Session.SettingsFile).isEmpty()) << "an ended seat opens nothing";
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}

TEST(OnlineSession, ASessionThatMayNotPlayRefusesBeforeItConnects) {
    QTemporaryDir dir;
    TSessionUnderTest refusing(dir);
    refusing.Session.WhyNotPlay = [] { return QString("The card set cannot be used."); };
    // Loopback, on a port nobody is asked on: nothing connects anyway.
    EXPECT_EQ(refusing.Refusal({QUrl("ws://127.0.0.1:9"), QString()}),
              "The card set cannot be used.");
    EXPECT_FALSE(refusing.Session.Seat);
    EXPECT_FALSE(refusing.StartedSeat);
    EXPECT_EQ(refusing.NamesAsked, 0);
    EXPECT_TRUE(refusing.Said.isEmpty());
}
