// Table talk: a line reaches the players (and the watchers) as the text it
// was, cleaned and cut; markup, unknown phrases and floods are refused with
// their reason; watchers talk among themselves only; and the lines of a
// table kept by the store come back with it after a restart.

#include "WatchClient.h"
#include "player/NetPlayer.h"
#include "server/TableTalk.h"

#include <QTemporaryDir>

namespace {

// The next talk frame the client gets.
QJsonObject NextTalk(TRawClient& c) {
    // Successive calls on one client walk through its talk frames in the order they came, so a
    // line left unread is what the next call returns. The tests below lean on this to show that
    // nothing else was heard in between. When no frame comes in time the object is empty, and its
    // text compares as "".
    return c.WaitForType("talk", 5000);
}

} // namespace

// Runs CleanTalk and HoldsMarkup directly, without a server, so a failure here points at the text
// rules and not at the delivery.
TEST(TableTalkText, IsCleanedAndCutAsItWillBeShown) {
    struct TCase {
        QString Said;
        QString Shown;
    };
    // Has to stay longer than MaxTalkLength, or the case that uses it no longer cuts anything.
    const QString longLine(250, 'x');
    // A control character is shown by its picture at 0x2400 plus its code, so a tab (0x09) becomes
    // 0x2409; 0x7F has a picture of its own at 0x2421. The direction override has no picture and
    // becomes the replacement character 0xFFFD. Blanks alone leave an empty text, which the server
    // then refuses as nothing to say.
    const std::vector<TCase> cases = {
        {"Well done!", "Well done!"},
        {"  blanks at the ends  ", "blanks at the ends"},
        {"a\tb\nc\rd",
         QString("a") + QChar(0x2409) + "b" + QChar(0x240A) + "c" + QChar(0x240D) + "d"},
        {QString("bell") + QChar(0x07) + QChar(0x7F),
         QString("bell") + QChar(0x2407) + QChar(0x2421)},
        // A right-to-left override would turn the rest around.
        {QString("abc") + QChar(0x202E) + "fed", QString("abc") + QChar(0xFFFD) + "fed"},
        {QString::fromUtf8("I \xF0\x9F\x98\x80 cards"),
         QString::fromUtf8("I \xF0\x9F\x98\x80 cards")},
        {longLine, QString(MaxTalkLength, 'x')},
        {"   ", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Said.toStdString());
        EXPECT_EQ(CleanTalk(c.Said).toStdString(), c.Shown.toStdString());
    }
    // Cut by characters, not halves of one.
    const QString emojis = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(300);
    // Each emoji takes two QChars, so 300 of them are 600 units. Counting in UCS-4 tells the two
    // ways of cutting apart: a cut after MaxTalkLength QChars would leave only half as many
    // characters as expected here.
    EXPECT_EQ(CleanTalk(emojis).toUcs4().size(), MaxTalkLength);

    struct TMarkup {
        const char* Text;
        bool Markup;
    };
    // A "<" counts as a tag when a letter, "/" or "!" follows at once, so "<3" and "2 < 3" pass.
    // An "&" counts as a reference when it runs to a ";" without a blank: "R&D;" is refused
    // although it names no real character, while "a & b; c" passes.
    for (const TMarkup& m : std::vector<TMarkup>{{"<b>bold</b>", true},
                                                 {"<script>alert(1)</script>", true},
                                                 {"</div>", true},
                                                 {"<!-- hidden -->", true},
                                                 {"&lt;b&gt;", true},
                                                 {"&#60;", true},
                                                 {"I <3 this game", false},
                                                 {"2 < 3 and 5 > 4", false},
                                                 {"Tom & Jerry", false},
                                                 {"R&D;", true},
                                                 {"a & b; c", false}}) {
        SCOPED_TRACE(m.Text);
        EXPECT_EQ(HoldsMarkup(QString::fromUtf8(m.Text)), m.Markup);
    }
}

TEST(TableTalk, ReachesThePlayersAsTextAndWatchersTalkAmongThemselves) {
    TLocalServer local;
    // Seats three players, indexed by seat from 1 to 3. The two watchers come after it in a fixed
    // order, and the watcher number 1 expected for Wendy further down depends on that.
    TRawTable t(local.Url);
    std::unique_ptr<TRawClient> watcher = Watcher(local.Url, t.Code, "Wendy");
    std::unique_ptr<TRawClient> second = Watcher(local.Url, t.Code, "Walt");

    // Said by seat 2: every player and every watcher gets it as text.
    struct TLine {
        QJsonObject Message;
        QString Shown;
        bool Phrase;
    };
    // The 300 characters are within what a client may send but over what is shown, so the line is
    // cut and still delivered. A text over MaxSaidLength is refused instead, as the last refusal
    // below shows.
    const std::vector<TLine> lines = {
        {{{"type", "say"}, {"text", "Nice trick, Ann"}}, "Nice trick, Ann", false},
        {{{"type", "say"}, {"phrase", "Good luck"}}, "Good luck", true},
        {{{"type", "say"}, {"text", "two\nlines"}},
         QString("two") + QChar(0x240A) + "lines",
         false},
        {{{"type", "say"}, {"text", QString(300, 'y')}}, QString(MaxTalkLength, 'y'), false},
        {{{"type", "say"}, {"text", "I <3 it & more"}}, "I <3 it & more", false},
    };
    for (const TLine& line : lines) {
        SCOPED_TRACE(line.Shown.toStdString());
        t[2].Send(line.Message);
        // The speaker is in this list too, since seat 2 gets its own line back like the others.
        // All five clients read each line before the next is sent, which leaves none of them with
        // an old line when the later checks ask for the next one.
        for (TRawClient* c : {&t[1], &t[2], &t[3], watcher.get(), second.get()}) {
            const QJsonObject talk = NextTalk(*c);
            EXPECT_EQ(talk["text"].toString(), line.Shown);
            EXPECT_EQ(talk["seat"].toInt(), 2);
            // A zero here marks a player's line. A watcher's line has it the other way round, with
            // seat 0 and the watcher's number.
            EXPECT_EQ(talk["watcher"].toInt(), 0);
            EXPECT_EQ(talk["name"].toString(), "P2");
            EXPECT_EQ(talk["phrase"].toBool(), line.Phrase);
            EXPECT_EQ(talk["table"].toString(), t.Code);
        }
    }

    // Refused, with the reason, and heard by nobody.
    struct TRefusal {
        QJsonObject Message;
        QString Request;
        QString Reason;
    };
    // The Request of the expected error tells two kinds of refusal apart. It is "say" when the
    // message was well formed but its content was turned down, and empty when the message itself
    // had the wrong shape: no text or phrase, both at once, a number for a text, or a text too
    // long.
    const std::vector<TRefusal> refusals = {
        {{{"type", "say"}, {"text", "<b>loud</b>"}},
         "say",
         "table talk is plain text: a tag such as <b> or a reference such as &lt; is not sent"},
        {{{"type", "say"}, {"text", "&lt;img&gt;"}},
         "say",
         "table talk is plain text: a tag such as <b> or a reference such as &lt; is not sent"},
        {{{"type", "say"}, {"phrase", "You lose"}},
         "say",
         "a ready phrase is \"Well played\", \"Thanks\", \"Oops\" or \"Good luck\""},
        {{{"type", "say"}, {"text", "   "}}, "say", "there is nothing to say"},
        {{{"type", "say"}}, "", "say has either a text or a phrase"},
        {{{"type", "say"}, {"text", "a"}, {"phrase", "Oops"}},
         "",
         "say has either a text or a phrase"},
        {{{"type", "say"}, {"text", 5}}, "", "the field \"text\" must be text"},
        {{{"type", "say"}, {"text", QString(MaxSaidLength + 1, 'z')}},
         "",
         "the field \"text\" is longer than 1000 characters"},
    };
    for (const TRefusal& r : refusals) {
        SCOPED_TRACE(QJsonDocument(r.Message).toJson(QJsonDocument::Compact).toStdString());
        // That nobody hears these lines is not checked here but by the reads that follow: a
        // refused line that had gone out would come before the watcher's line at the watchers and
        // before "Thanks" at the players.
        t[1].Send(r.Message);
        EXPECT_EQ(t[1].WaitForError(r.Request).toStdString(), r.Reason.toStdString());
    }
    TRawClient stranger(local.Url);
    // The message is well formed, so the refusal names "say"; what is lacking is a table to say it
    // at.
    stranger.Send({{"type", "say"}, {"text", "hello?"}});
    EXPECT_EQ(stranger.WaitForError("say"), "join or watch a table before talking at it");

    // A watcher's line reaches the watchers, and no player: the next line a
    // player hears is the next player's.
    watcher->Send({{"type", "say"}, {"text", "seat 3 holds the ace"}});
    for (TRawClient* c : {watcher.get(), second.get()}) {
        const QJsonObject talk = NextTalk(*c);
        EXPECT_EQ(talk["text"].toString(), "seat 3 holds the ace");
        EXPECT_EQ(talk["seat"].toInt(), 0);
        EXPECT_EQ(talk["watcher"].toInt(), 1);
        EXPECT_EQ(talk["name"].toString(), "Wendy");
    }
    // Sent only after both watchers have the line about the ace, so the server has dealt with that
    // one already. Had it gone to the players as well, it would come ahead of "Thanks" on their
    // connections.
    t[3].Send({{"type", "say"}, {"phrase", "Thanks"}});
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(NextTalk(t[s])["text"].toString(), "Thanks");
    // Looks through everything the players ever received, not just the next talk frame, so a copy
    // that came late or in another type of frame with a text is found too.
    for (int s = 1; s <= 3; ++s)
        for (const QJsonObject& f : t[s].Frames)
            EXPECT_NE(f["text"].toString(), "seat 3 holds the ace");

    // Who comes later hears the last lines: a watcher all of them, a player
    // the players' only.
    std::unique_ptr<TRawClient> late = Watcher(local.Url, t.Code, "Late");
    EXPECT_EQ(NextTalk(*late)["text"].toString(), "Nice trick, Ann");
    // Seat 1 is the first entry of the players array. Waiting until seat 2 sees it as away makes
    // sure the server has noticed the closed connection before the seat is resumed.
    t[1].Socket.close();
    ASSERT_TRUE(t[2].WaitForState([](const QJsonObject& s) {
        return s["players"].toArray()[0].toObject()["away"].toBool();
    }));
    TRawClient back(local.Url);
    back.Send({{"type", "resume"}, {"code", t.Code}, {"token", t.Tokens[1]}});
    ASSERT_FALSE(back.WaitForType("joined").isEmpty());
    std::vector<QString> heard;
    // The predicate runs again as frames come in while Frames keeps the old ones, so the list is
    // built anew each time; otherwise lines would be counted twice.
    ASSERT_TRUE(WaitForFrames([&] {
        heard.clear();
        for (const QJsonObject& f : back.Frames)
            if (f["type"] == "talk") heard.push_back(f["text"].toString());
        // Five lines from seat 2 and "Thanks" make six. If the watcher's line were among them it
        // would be the sixth, and the check on the last line below would fail.
        return heard.size() >= lines.size() + 1;
    }));
    EXPECT_EQ(heard.front(), "Nice trick, Ann");
    EXPECT_EQ(heard.back(), "Thanks");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "seat 3 holds the ace"), 0);
}

TEST(TableTalk, AFloodIsRefusedPerConnectionAndPerAddress) {
    // At 0.001 lines a second one line is regained only after 1000 seconds, so no allowance comes
    // back during the test and the burst of three is exact.
    TServerConfig config = TestConfig();
    config.Talk.Burst = 3;
    config.Talk.PerSecond = 0.001;
    config.Talk.PerAddressPerMinute = 7;
    TLocalServer local(config);
    TRawTable t(local.Url);
    // One connection: its burst, then refusals; the others still talk.
    for (int i = 0; i < 3; ++i) {
        t[1].Send({{"type", "say"}, {"text", QString("line %1").arg(i)}});
        EXPECT_EQ(NextTalk(t[2])["text"].toString(), QString("line %1").arg(i));
    }
    t[1].Send({{"type", "say"}, {"text", "one more"}});
    EXPECT_EQ(t[1].WaitForError("say"), "too much talk at once; wait a moment");
    // A ready phrase draws on the same allowance as a free text, so it is no way around the limit.
    t[1].Send({{"type", "say"}, {"phrase", "Oops"}});
    EXPECT_EQ(t[1].WaitForError("say"), "too much talk at once; wait a moment");
    // The address: seven lines a minute from all its connections together.
    for (int i = 0; i < 3; ++i)
        t[2].Send({{"type", "say"}, {"text", QString("two %1").arg(i)}});
    // The address has now passed three lines from seat 1 and three from seat 2, so this is the
    // seventh and the one after it is refused. The two lines refused to seat 1 are not counted
    // against the address; if they were, the limit would be reached before this line.
    t[3].Send({{"type", "say"}, {"text", "three 0"}});
    t[3].Send({{"type", "say"}, {"text", "three 1"}});
    EXPECT_EQ(t[3].WaitForError("say"), "too much talk from this address; try again in a minute");
    // The refused lines reached nobody, and the table goes on.
    std::vector<QString> heard;
    ASSERT_TRUE(WaitForFrames([&] {
        heard.clear();
        for (const QJsonObject& f : t[1].Frames)
            if (f["type"] == "talk") heard.push_back(f["text"].toString());
        return heard.size() >= 7;
    }));
    EXPECT_EQ(heard, (std::vector<QString>{"line 0", "line 1", "line 2", "two 0", "two 1", "two 2",
                                           "three 0"}));
    // Seat 2 has used up its burst and the address its minute, yet the deal goes through: the
    // limits are on talk and not on moves.
    t[2].Send({{"type", "deal"}});
    EXPECT_TRUE(t[1].WaitForState([](const QJsonObject& s) { return s["phase"] == "bidding"; }));
}

TEST(TableTalk, IsKeptWithATableTheStoreKeepsAndComesBackAfterARestart) {
    QTemporaryDir state;
    QString code, closed;
    QString tokens[4];
    quint16 port = 0;
    {
        // The inner block ends the first server and its clients before a second one takes over the
        // same directory and port. What is needed afterwards is copied out to the variables above.
        TServerProcess server({"--state", state.path()});
        port = quint16(server.Url.port());
        TRawTable t(server.Url);
        code = t.Code;
        for (int s = 1; s <= 3; ++s)
            tokens[s] = t.Tokens[s];
        t[1].Send({{"type", "say"}, {"text", "before the restart"}});
        std::unique_ptr<TRawClient> w = Watcher(server.Url, code);
        // Reading each line back before going on shows that the server has handled it; without
        // that, the kill could come before the line had arrived.
        EXPECT_EQ(NextTalk(*w)["text"].toString(), "before the restart");
        w->Send({{"type", "say"}, {"phrase", "Well played"}});
        EXPECT_EQ(NextTalk(*w)["text"].toString(), "Well played");
        TRawClient maker(server.Url);
        maker.Send({{"type", "newTable"}, {"watchers", false}});
        closed = maker.WaitForType("tableCreated")["code"].toString();
        // The table that allows no watchers gets a player, and the wait for "joined" makes sure
        // this too is done before the kill.
        maker.Send({{"type", "join"}, {"code", closed}, {"name", "M"}});
        ASSERT_FALSE(maker.WaitForType("joined").isEmpty());
        // A killed process has no chance to save anything on its way out, so whatever comes back
        // was written while it ran.
        server.Process.kill();
        server.Process.waitForFinished(10000);
    }
    TServerProcess server({"--state", state.path(), "--port", QString::number(port)});
    TRawClient back(server.Url);
    back.Send({{"type", "resume"}, {"code", code}, {"token", tokens[2]}});
    // The old token still opens seat 2, so the seats are restored along with the talk. As a player
    // it is sent the players' line only.
    ASSERT_FALSE(back.WaitForType("joined").isEmpty());
    EXPECT_EQ(NextTalk(back)["text"].toString(), "before the restart");
    std::unique_ptr<TRawClient> w = Watcher(server.Url, code);
    EXPECT_EQ(NextTalk(*w)["text"].toString(), "before the restart");
    const QJsonObject watchers = NextTalk(*w);
    EXPECT_EQ(watchers["text"].toString(), "Well played");
    EXPECT_EQ(watchers["watcher"].toInt(), 1);
    // The table that allowed no watchers still allows none.
    TRawClient other(server.Url);
    other.Send({{"type", "watch"}, {"code", closed}});
    // This reason also shows that the table itself came back, since an unknown code is refused
    // with another one.
    EXPECT_EQ(other.WaitForError("watch"), "the players of this table do not allow watchers");
}

// The network player (voru-player's) hears talk and a watchers' count at its
// table and plays on: the frames it does not speak are no fault of the game.
TEST(TableTalk, TheNetworkPlayerPlaysOnThroughTalkAndWatchers) {
    TLocalServer local;
    constexpr int Games = 3;
    TNetPlayer player(MakeStrategy(TLevel::Random, 5), Games);
    // Stays at -1 while the player is at work and then takes its exit code, where 0 is success.
    int done = -1;
    QString code;
    player.OnDone = [&done](int c) { done = c; };
    player.OnTableCreated = [&code](const QString& c, const QString&) { code = c; };
    // An empty code makes the player open a table of its own, whose code arrives through
    // OnTableCreated. The talker and the watcher can join only once that is known, hence the wait
    // for seat 1.
    player.Start(local.Url, "P1", QString());
    ASSERT_TRUE(WaitForFrames([&] { return player.Seat() == 1; }));
    TRawClient talker(local.Url);
    talker.Send({{"type", "join"}, {"code", code}, {"name", "Talker"}});
    ASSERT_FALSE(talker.WaitForType("joined").isEmpty());
    std::unique_ptr<TRawClient> watcher = Watcher(local.Url, code);
    talker.Send({{"type", "addComputer"}, {"level", "easy"}});
    // The talker plays what its state offers, and talks at every deal.
    std::size_t acted = 0;
    // Differs from any deal number, so the first state with a deal sets off the talk.
    int talkedAt = -1;
    ASSERT_TRUE(WaitForFrames(
        [&] {
            if (done >= 0) return true;
            // The predicate is called over and over. Without this check the talker would send the
            // same move again each time, though nothing new had come.
            if (talker.Frames.size() == acted) return false;
            acted = talker.Frames.size();
            const QJsonObject state = talker.LastState();
            if (state.isEmpty() || state["type"] != "state") return false;
            if (state["dealNumber"].toInt() != talkedAt) {
                talkedAt = state["dealNumber"].toInt();
                talker.Send({{"type", "say"}, {"phrase", "Good luck"}});
                watcher->Send(
                    {{"type", "say"}, {"text", "watching deal " + QString::number(talkedAt)}});
            }
            const QJsonObject moves = state["moves"].toObject();
            const QJsonObject view = state["view"].toObject();
            // At most one move is sent for each look at the state. The talker takes whenever it
            // may bid, which leads it through laying away as well, where the first two cards of
            // its hand will do.
            if (moves["ok"].toBool())
                talker.Send({{"type", "ok"}});
            else if (moves["deal"].toBool())
                talker.Send({{"type", "deal"}});
            else if (!moves["bids"].toArray().isEmpty())
                talker.Send({{"type", "bid"}, {"bid", "take"}});
            else if (moves["layAway"].toBool())
                talker.Send(
                    {{"type", "layAway"},
                     {"cards", QJsonArray{view["hand"].toArray()[0], view["hand"].toArray()[1]}}});
            else if (!moves["cards"].toArray().isEmpty())
                talker.Send({{"type", "play"}, {"card", moves["cards"].toArray()[0]}});
            // Moves alone never end the wait; only the player's being done does, or the time
            // limit.
            return false;
        },
        60000));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(player.Violations(), 0) << player.Problems().join("; ").toStdString();
    EXPECT_GE(player.Games(), Games);
    // Deal numbers run on from game to game and a game needs at least one deal, so three games
    // bring the number to three or more. This shows the talk went on to the end and did not stop
    // after the first deal.
    EXPECT_GE(talkedAt, Games);
}
