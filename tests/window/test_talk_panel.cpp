// The window's table talk: its player's lines reach the table and come back
// as the text they were, markup and floods are refused with the server's
// reason under the lines, a watcher's line never reaches the window, a
// muted speaker's lines are hidden in this window alone, and the window says
// how many watch. M shows and hides the panel. A table the dialog makes
// with "Others may watch" unticked refuses watchers.

#include "OnlineTestSupport.h"
#include "window/OnlineDialog.h"
#include "window/TalkPanel.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebSocket>

namespace {

// Someone watching the table, over a WebSocket of its own.
struct TWatcherSocket {
    TWatcherSocket(const QUrl& url, const QString& code) {
        QObject::connect(&Socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            Frames.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        Socket.open(url);
        EXPECT_TRUE(WaitFor([&] { return Socket.state() == QAbstractSocket::ConnectedState; }));
        Send({{"type", "hello"}, {"version", 1}});
        Send({{"type", "watch"}, {"code", code}, {"name", "Wendy"}});
        EXPECT_TRUE(WaitFor([&] { return Has("watching", "") || Has("error", ""); }));
    }
    void Send(const QJsonObject& m) {
        Socket.sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
    }
    // Whether a frame of type came (with text, when given).
    bool Has(const QString& type, const QString& text) const {
        return std::any_of(Frames.begin(), Frames.end(), [&](const QJsonObject& f) {
            return f["type"] == type && (text.isEmpty() || f["text"] == text);
        });
    }
    QWebSocket Socket;
    std::vector<QJsonObject> Frames;
};

QString NoticeOf(const TTalkPanel& talk) {
    return talk.findChild<QLabel*>("TalkNotice")->text();
}

} // namespace

TEST(OnlineTalk, TheWindowSaysAndHearsLinesAsTextMutesAndCountsWatchers) {
    TTestServer server;
    QTemporaryDir dir;
    auto w = OnlineWindow(dir, "Ann");
    const QString code = SeatAtNewTable(*w, server.Url);
    ASSERT_TRUE(w->Talk);
    EXPECT_TRUE(WaitFor([&] { return w->Talk->isVisible(); }));
    AddServerComputers(*w, 2);
    TTalkPanel& talk = *w->Talk;
    TWatcherSocket watcher(server.Url, code);
    EXPECT_TRUE(WaitFor([&] { return talk.WatchersText() == "1 person watches"; }));

    struct TCase {
        QString Said;
        QString Shown;  // the line as the window shows it; empty: refused
        QString Notice; // the refusal under the lines
    };
    const std::vector<TCase> cases = {
        {"I <3 this & that", "Ann: I <3 this & that", ""},
        {"<i>slanted</i>", "",
         "table talk is plain text: a tag such as <b> or a reference such as &lt; is not sent"},
        {"&amp;", "",
         "table talk is plain text: a tag such as <b> or a reference such as &lt; is not sent"},
        {QString("bell") + QChar(0x07), QString("Ann: bell") + QChar(0x2407), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Said.toStdString());
        const qsizetype before = talk.ShownLines().size();
        talk.Say(c.Said);
        if (c.Shown.isEmpty()) {
            EXPECT_TRUE(WaitFor([&] { return NoticeOf(talk) == c.Notice; }))
                << NoticeOf(talk).toStdString();
            EXPECT_EQ(talk.ShownLines().size(), before);
        } else {
            EXPECT_TRUE(WaitFor([&] { return talk.ShownLines().size() == before + 1; }));
            EXPECT_EQ(talk.ShownLines().back().toStdString(), c.Shown.toStdString());
            EXPECT_TRUE(WaitFor([&] { return watcher.Has("talk", c.Shown.mid(5)); }));
        }
    }
    // The watcher's line: the window hears the next line of its own, never it.
    watcher.Send({{"type", "say"}, {"text", "she holds the ace"}});
    EXPECT_TRUE(WaitFor([&] { return watcher.Has("talk", "she holds the ace"); }));
    talk.SayPhrase("Thanks");
    EXPECT_TRUE(WaitFor([&] { return talk.ShownLines().back() == "Ann: Thanks"; }));
    EXPECT_FALSE(talk.ShownLines().join('\n').contains("ace"));

    // Muted, Ann's lines are hidden here; unmuted, they are back.
    const QStringList shown = talk.ShownLines();
    talk.SetMuted("s1", true);
    EXPECT_TRUE(talk.ShownLines().isEmpty());
    talk.SetMuted("s1", false);
    EXPECT_EQ(talk.ShownLines(), shown);
    SaveShot(*w, "window-table-talk");

    // A flood: the lines beyond the burst are refused, and said under the lines.
    for (int i = 0; i < 6; ++i)
        talk.SayPhrase("Oops");
    EXPECT_TRUE(WaitFor([&] { return NoticeOf(talk) == "too much talk at once; wait a moment"; }));

    watcher.Socket.close();
    EXPECT_TRUE(WaitFor([&] { return talk.WatchersText() == "Nobody watches"; }));
    // M hides the panel and shows it again.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_M);
    EXPECT_TRUE(WaitFor([&] { return !talk.isVisible(); }));
    QTest::keyClick(w.get(), Qt::Key_M);
    EXPECT_TRUE(WaitFor([&] { return talk.isVisible(); }));
}

TEST(OnlineTalk, ATableMadeWithoutWatchersRefusesThem) {
    TTestServer server;
    QTemporaryDir dir;
    auto w = OnlineWindow(dir);
    QTest::keyClick(w.get(), Qt::Key_O);
    ASSERT_TRUE(w->OnlineDialog);
    TOnlineDialog& d = *w->OnlineDialog;
    EXPECT_TRUE(d.WatchersBox->isChecked());
    d.WatchersBox->setChecked(false);
    d.ServerEdit->setText(QString("127.0.0.1:%1").arg(server.Url.port()));
    Click(d.NewTableBtn);
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() != 0; }));
    TWatcherSocket watcher(server.Url, w->Online->Connection->Table());
    ASSERT_FALSE(watcher.Has("watching", ""));
    const auto refusal = std::find_if(watcher.Frames.begin(), watcher.Frames.end(),
                                      [](const QJsonObject& f) { return f["type"] == "error"; });
    ASSERT_NE(refusal, watcher.Frames.end());
    EXPECT_EQ((*refusal)["reason"].toString(), "the players of this table do not allow watchers");
}
