// The server's computers think beside its event loop: while a computer's
// decision is held on its worker, the table still answers its person at
// once, and the decision's move comes when it is let go; a table dropped
// while its computer thinks drops the answer, and the server goes on.

#include "ServerFixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A strong bid's search, bounded by its count of positions, takes seconds
// in a sanitized build.
constexpr int DecisionMs = 60000;

QString ThirdBid(const QJsonObject& state) {
    const QJsonArray bids = state.value("view").toObject().value("bids").toArray();
    return bids.size() > 2 ? bids.at(2).toString() : QString();
}

// Holds every computer's decision on its worker until opened.
struct TGate {
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
    std::atomic<int> Entered{0};

    void Pass() {
        ++Entered;
        std::unique_lock<std::mutex> hold(Lock);
        Opened.wait(hold, [this] { return Open; });
    }
    void Let() {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Open = true;
        }
        Opened.notify_all();
    }
};

// A server whose computers wait at the gate, and a person at a table with
// two strong computers: the computer of seat 2 deals (no decision), and
// the one of seat 3 is the first to bid, and waits at the gate.
class HeldComputer : public ::testing::Test {
  protected:
    std::shared_ptr<TGate> Gate = std::make_shared<TGate>();
    std::unique_ptr<TLocalServer> Local;
    std::unique_ptr<TRawClient> Person;

    void SetUp() override {
        TServerConfig config = TestConfig();
        config.Workers = 2;
        config.BeforeDecision = [gate = Gate] { gate->Pass(); };
        Local = std::make_unique<TLocalServer>(config);
        Person = std::make_unique<TRawClient>(Local->Url);
        Person->Send({{"type", "newTable"}});
        const QString code = Person->WaitForType("tableCreated")["code"].toString();
        Person->Send({{"type", "join"}, {"code", code}, {"name", "Ann"}});
        ASSERT_EQ(Person->WaitForType("joined")["seat"].toInt(), 1);
        for (int i = 0; i < 2; ++i)
            Person->Send({{"type", "addComputer"}, {"level", "strong"}});
        ASSERT_TRUE(WaitForFrames([&] { return Gate->Entered > 0; }));
        ASSERT_EQ(Person->LastState()["phase"].toString(), "bidding");
        ASSERT_EQ(Person->LastState()["toMove"].toInt(), 3);
    }
    void TearDown() override {
        // The server waits for the decisions that run when it goes.
        Gate->Let();
    }
    bool ThirdHasBid() const { return ThirdBid(Person->LastState()) != "none"; }
};

TEST_F(HeldComputer, ThePersonIsAnsweredWhileTheComputerThinks) {
    const std::vector<std::pair<QJsonObject, QString>> requests = {
        {{{"type", "hint"}}, "it is player 3's move, not player 1's"},
        {{{"type", "bid"}, {"bid", "take"}}, "it is player 3's move, not player 1's"},
        {{{"type", "deal"}}, "the cards are dealt already"},
    };
    for (const auto& [message, reason] : requests) {
        Person->Send(message);
        EXPECT_EQ(Person->WaitForError(message["type"].toString()), reason);
    }
    // Every answer came while the decision was held.
    EXPECT_EQ(Gate->Entered, 1);
    EXPECT_EQ(Local->Server->Thinking(), 1);
    EXPECT_FALSE(ThirdHasBid());

    Gate->Let();
    EXPECT_TRUE(WaitForFrames([&] { return ThirdHasBid(); }, DecisionMs));
}

TEST_F(HeldComputer, ATableDroppedWhileItsComputerThinksDropsTheAnswer) {
    Person->Send({{"type", "leave"}});
    Person->WaitForType("left");
    ASSERT_TRUE(WaitForFrames([&] { return Local->Server->TableCount() == 0; }));
    Gate->Let();
    ASSERT_TRUE(WaitForFrames([&] { return Local->Server->Thinking() == 0; }, DecisionMs));
    EXPECT_EQ(Local->Server->TableCount(), 0);

    // The server goes on: a new table gets its computers' moves.
    TRawClient again(Local->Url);
    again.Send({{"type", "newTable"}});
    const QString code = again.WaitForType("tableCreated")["code"].toString();
    again.Send({{"type", "join"}, {"code", code}, {"name", "Bo"}});
    ASSERT_EQ(again.WaitForType("joined")["seat"].toInt(), 1);
    for (int i = 0; i < 2; ++i)
        again.Send({{"type", "addComputer"}, {"level", "easy"}});
    EXPECT_TRUE(again.WaitForState(
        [](const QJsonObject& s) { return !ThirdBid(s).isEmpty() && ThirdBid(s) != "none"; }));
}

} // namespace
