// Any text as the card set file "Voru.Ini": the key reader, the conversion,
// the judgement of the set and the shuffle must take it without a crash and
// agree with each other.
//
// links: voru_game

#include "CardSet.h"
#include "Exceptions.h"
#include "FuzzSupport.h"
#include "IniKeys.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

// A usable set, judged without CardSetProblem: 26 different codes 1..52.
bool Dealable(const std::vector<int>& codes) {
    if (codes.size() != 26) return false;
    std::bitset<53> seen;
    for (int code : codes) {
        if (code < 1 || code > 52 || seen[std::size_t(code)]) return false;
        seen[std::size_t(code)] = true;
    }
    return true;
}

// The shuffle's seed follows from the input, so a failure repeats.
std::mt19937 GeneratorFor(const QByteArray& text) {
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    uint32_t seed = 0;
    std::memcpy(&seed, hash.constData(), sizeof seed);
    return std::mt19937(seed);
}

void CheckConversion(const TCardSetFile& set) {
    Check(set.Codes.size() == std::size_t(set.Keys.size()), "one code per key");
    bool failed = false;
    for (int i = 0; i < set.Keys.size(); ++i) {
        if (failed) {
            Check(set.Codes[std::size_t(i)] == 0, "a code after the first bad key");
            continue;
        }
        try {
            Check(set.Codes[std::size_t(i)] == StrToInt(set.Keys[i]), "a key converted wrongly",
                  set.Keys[i]);
        } catch (const EConvertError& e) {
            Check(set.Error == e.Message(), "the error names another key", set.Error);
            Check(set.Codes[std::size_t(i)] == 0, "a bad key gave a code");
            failed = true;
        }
    }
    Check(failed == !set.Error.isEmpty(), "an error without a bad key, or none with one",
          set.Error);
}

void CheckShuffle(const std::vector<int>& codes, const QByteArray& text) {
    std::mt19937 gen = GeneratorFor(text);
    std::mt19937 again = gen;
    const std::array<uint16_t, 52> deck = ShuffledDeck(codes, gen);
    Check(deck == ShuffledDeck(codes, again), "the same seed gave another order");
    const std::size_t used = std::min<std::size_t>(codes.size(), deck.size());
    std::vector<uint16_t> expected;
    for (std::size_t i = 0; i < used; ++i)
        expected.push_back(uint16_t(codes[i]));
    std::vector<uint16_t> dealt(deck.begin(), deck.begin() + std::ptrdiff_t(used));
    std::sort(expected.begin(), expected.end());
    std::sort(dealt.begin(), dealt.end());
    Check(dealt == expected, "the shuffle is not an order of the set");
    Check(std::all_of(deck.begin() + std::ptrdiff_t(used), deck.end(),
                      [](uint16_t code) { return code == 0; }),
          "positions behind the set are not empty");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv); // lives as long as the process
    FuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text = Bytes(data, size);
    const QString path = FuzzPath(CardSetFileName);
    WriteWholeFile(path, text);

    try {
        const QStringList keys = ReadSectionKeys(path, CardSetSection);
        Check(keys == ReadSectionKeys(path, QString(CardSetSection).toLower()),
              "the section name's case mattered");
        const TCardSetFile set = ReadCardSet(path);
        Check(set.Keys == keys, "the card set has other keys than the section");
        CheckConversion(set);
        const QString problem = CardSetProblem(set.Codes);
        Check(problem.isEmpty() == Dealable(set.Codes), "CardSetProblem misjudged the set",
              problem);
        CheckShuffle(set.Codes, text);
    } catch (const std::exception& e) {
        Fail("the card set raised", e.what());
    }
    return 0;
}
