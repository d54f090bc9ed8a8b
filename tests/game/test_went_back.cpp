// The game file going back to the record of the filling game (fewer players,
// the same names in their seats) is an outage for the copies alone, without a
// seat: nobody takes the game for ended or lost, nothing is written while it
// lasts, and a deal given meanwhile goes out once the file shows the game.

#include "ErrorCapture.h"
#include "GameCopies.h"

#include <gtest/gtest.h>

namespace {

const QString Retrying = "The game file does not answer; retrying...";

TEST(FileWentBack, TheFillingGameAgainIsAnOutageAndAPostingWaits) {
    GameFolder folder;
    std::vector<std::unique_ptr<TCopy>> copies;
    std::vector<QStringList> status(3);
    QByteArray filling;
    const char* const names[] = {"Ann", "Bob", "Cid"};
    for (int i = 0; i < 3; ++i) {
        copies.push_back(NewCopy(folder));
        (*copies.back())->OnStatus = [&status, i](const QString& s) {
            status[std::size_t(i)] << s;
        };
        (*copies.back())->Join(names[i]);
        // Two players joined, their joins not yet taken up.
        if (i == 1) filling = folder.GameBytes();
    }
    ASSERT_EQ(filling.size(), int(GameRecordSize));
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (!c->HasHeard(actNewDeal)) return false;
        return true;
    }));
    ASSERT_TRUE(AllSettled(folder, {copies[0].get(), copies[1].get(), copies[2].get()}));
    const QByteArray now = folder.GameBytes();
    auto writes = [&] {
        unsigned long sum = 0;
        for (auto& c : copies)
            sum += (*c)->Writes();
        return sum;
    };
    const unsigned long before = writes();
    std::vector<std::size_t> heardBefore;
    for (auto& c : copies)
        heardBefore.push_back(c->Heard.size());

    TCapturedErrors captured;
    folder.SetGameBytes(filling);
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (!(*c)->InOutage()) return false;
        return true;
    }));
    TVoru& dealer = *copies[1]->Voru;
    dealer.Deal(InOrderDeck());
    EXPECT_TRUE(dealer.PostingWaits());
    for (auto& c : copies)
        ASSERT_TRUE(TicksPass(*c->Voru, 3));
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(folder.GameBytes(), filling);

    folder.SetGameBytes(now);
    ASSERT_TRUE(WaitFor([&] {
        for (auto& c : copies)
            if (!c->HasHeard(actDealt)) return false;
        return true;
    }));
    EXPECT_TRUE(captured.Messages.isEmpty()) << captured.Messages.join(' ').toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*copies[std::size_t(i)])->MyNumber(), i + 1);
        EXPECT_TRUE((*copies[std::size_t(i)])->Connected());
        EXPECT_FALSE(copies[std::size_t(i)]->HasHeard(actLeft));
        // The joins in the earlier record were not heard again.
        const std::vector<TAction>& heard = copies[std::size_t(i)]->Heard;
        EXPECT_EQ(std::count(heard.begin() + std::ptrdiff_t(heardBefore[std::size_t(i)]),
                             heard.end(), actJoined),
                  0)
            << "player " << i + 1;
        EXPECT_EQ(status[std::size_t(i)], (QStringList{Retrying, ""})) << "player " << i + 1;
    }
    EXPECT_EQ(folder.Record().Players, 3);
    EXPECT_EQ(folder.Record().Deck[26], 26);
}

} // namespace
