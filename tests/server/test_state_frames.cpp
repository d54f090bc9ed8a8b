// The state frames the server writes are, byte for byte, the compact JSON of
// the plain state (TableStateFor): over many random deals, at every change,
// for every seat and a watcher, in every stage, with names that need escaping.

#include "RandomMoves.h"
#include "server/StateFrames.h"
#include "server/TableState.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

struct TFrameCase {
    const char* Names[3];
    const char* Code;
    int AwaySeat; // goes away now and then, 0: none
    int Leaver;   // leaves after the last deal, 0: none
};

class StateFrames : public ::testing::TestWithParam<TFrameCase> {};

TEST_P(StateFrames, AreTheCompactJsonOfTheState) {
    const TFrameCase& c = GetParam();
    TShuffleGenerator shuffle(11);
    std::mt19937_64 gen(5);
    TTable table([&] { return ShuffledDeck(shuffle); });
    TSheetJson sheet;
    const QString code = QString::fromUtf8(c.Code);
    int checked = 0;
    const auto check = [&] {
        const TStateFrames frames(table, code, sheet);
        // Seat 0 is a watcher's.
        for (int s = 0; s <= 3; ++s) {
            const QByteArray plain =
                QJsonDocument(TableStateFor(table, code, s)).toJson(QJsonDocument::Compact);
            ASSERT_EQ(frames.For(s).toStdString(), plain.toStdString())
                << "stage " << StageWord(table.Stage()) << ", seat " << s;
        }
        ++checked;
    };
    std::string refusal;
    for (int s = 1; s <= 3; ++s) {
        check();
        ASSERT_EQ(table.Join(c.Names[s - 1], s == 3, refusal), s);
    }
    for (int step = 0; step < 3000 && table.Stage() != TTableStage::Over; ++step) {
        check();
        if (c.AwaySeat && step % 97 == 0) table.SetAway(c.AwaySeat, !table.Seat(c.AwaySeat).Away);
        for (int s = 1; s <= 3; ++s)
            if (table.AllowedFor(s).Any()) {
                ASSERT_EQ(table.Command(s, RandomMove(table, s, gen)), "");
                break;
            }
    }
    ASSERT_GE(table.Rows().size(), 5u);
    if (c.Leaver) table.Leave(c.Leaver);
    check();
    EXPECT_GT(checked, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, StateFrames,
    ::testing::Values(TFrameCase{{"Ann", "Bo", "Computer (strong)"}, "7WMP-AM31", 0, 0},
                      TFrameCase{{"Zoë \"Z\"", "back\\slash/", "tab\there\x01"}, "AB12-CD34", 2, 3},
                      TFrameCase{{"名前", "", "Ünïcödé 🂡"}, "ZZZZ-0000", 1, 1}));

} // namespace
