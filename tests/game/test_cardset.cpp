/*
 * Pins down how a card set read from an ini file becomes a shuffled deal. ReadCardSet turns the
 * keys of one section into codes, CardSetProblem puts a fault in such a list into words, and the
 * shuffle orders a list from a seeded generator. Each test builds its own input, so none depends
 * on another.
 */
#include "game/CardSet.h"
#include "rules/Deck.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace {
QString WriteIni(const QTemporaryDir& dir, const QByteArray& text) {
    const QString path = dir.filePath(CardSetFileName);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

std::vector<int> Range(int first, int count) {
    std::vector<int> codes(count);
    std::iota(codes.begin(), codes.end(), first);
    return codes;
}
} // namespace

TEST(CardSet, KeysInFileOrderAndFirstBadKeyStopsConversion) {
    QTemporaryDir dir;
    // The blank after 33 is trimmed and the key 5 of the other section is left out. Key 4 is a
    // good number, yet its code stays 0 because foo before it stopped the conversion.
    const QString path = WriteIni(dir, "[Other]\n5=\n[cards]\n47=\n2=x\n33 =\nfoo=\n4=\n");
    const TCardSetFile set = ReadCardSet(path);
    EXPECT_EQ(set.Keys, QStringList({"47", "2", "33", "foo", "4"}));
    EXPECT_EQ(set.Codes, (std::vector<int>{47, 2, 33, 0, 0}));
    EXPECT_EQ(set.Error, "'foo' is not a valid integer value");
}

TEST(CardSet, MissingFileGivesEmptySetWithoutError) {
    QTemporaryDir dir;
    const TCardSetFile set = ReadCardSet(dir.filePath("none.ini"));
    EXPECT_TRUE(set.Codes.empty());
    EXPECT_TRUE(set.Error.isEmpty());
    EXPECT_FALSE(CardSetProblem(set.Codes).isEmpty());
}

TEST(CardSet, ProblemNamesWhatIsWrong) {
    struct Case {
        std::vector<int> codes;
        QString expected;
    };
    // Overwriting 26 with a second 3 keeps the length at 26, so the answer must come from the
    // duplicate and not from the count.
    std::vector<int> duplicate = Range(1, 26);
    duplicate[25] = 3;
    std::vector<int> tooHigh = Range(1, 26);
    tooHigh[0] = 53;
    std::vector<int> zero = Range(1, 26);
    zero[4] = 0;
    const Case cases[] = {
        {{}, "it lists no cards in section [CARDS]"},
        {Range(1, 25), "it lists 25 cards in section [CARDS], a deal needs 26"},
        {Range(1, 27), "it lists 27 cards in section [CARDS], a deal needs 26"},
        {duplicate, "card code 3 is listed twice"},
        {tooHigh, "card code 53 is not between 1 and 52"},
        {zero, "card code 0 is not between 1 and 52"},
        {Range(27, 26), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardSetProblem(c.codes), c.expected) << c.codes.size();
}

TEST(CardSet, ShuffleOfTheSetIsAPermutationRepeatableFromTheSeed) {
    const std::vector<int> set = {47, 45, 48, 46, 43, 41, 44, 42, 2,  38, 50, 34, 30,
                                  26, 1,  37, 49, 33, 3,  39, 51, 35, 4,  40, 52, 36};
    // Drawing moves a generator's state, so the repeat needs b, fresh from the same seed, and not
    // a again.
    TShuffleGenerator a(7), b(7), c(8);
    const TDeck deckA = ShuffledDeck(CardCodes(set), a);
    EXPECT_EQ(deckA, ShuffledDeck(CardCodes(set), b));
    EXPECT_NE(deckA, ShuffledDeck(CardCodes(set), c));
    EXPECT_EQ(DeckProblem(deckA, CardCodes(set)), "");
}

TEST(CardSet, ShuffleEndsForAnySet) {
    TShuffleGenerator gen(1);
    EXPECT_TRUE(Shuffled({}, gen).empty());
    // Thirty equal codes would hold up for ever a shuffle that redraws until all cards differ.
    const std::vector<uint16_t> repeated = Shuffled(std::vector<uint16_t>(30, 5), gen);
    EXPECT_EQ(std::count(repeated.begin(), repeated.end(), 5), 30);
}
