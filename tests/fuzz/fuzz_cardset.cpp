// Any text as the card set file "Voru.Ini": the key reader, the conversion,
// the judgement of the set and the shuffle must take it without a crash and
// agree with each other.
//
// links: voru_game

#include "FuzzSupport.h"
#include "game/CardSet.h"
#include "platform/Exceptions.h"
#include "platform/IniKeys.h"
#include "rules/Deck.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <bitset>
#include <cstring>

namespace {

// A usable set, judged without CardSetProblem: 26 different codes 1..52.
bool Dealable(const std::vector<int>& codes) {
    if (codes.size() != 26) return false;
    // There are 53 bits so that code 52 has its own; bit 0 stays unused.
    std::bitset<53> seen;
    for (int code : codes) {
        // The range is tested first because the bitset's operator[] does not check its index.
        if (code < 1 || code > 52 || seen[std::size_t(code)]) return false;
        seen[std::size_t(code)] = true;
    }
    return true;
}

// The shuffle's seed follows from the input, so a failure repeats.
TShuffleGenerator GeneratorFor(const QByteArray& text) {
    // Hashing gives enough bytes for a seed even when the input is empty or shorter than four
    // bytes.
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    uint32_t seed = 0;
    std::memcpy(&seed, hash.constData(), sizeof seed);
    return TShuffleGenerator(seed);
}

// Conversion stops at the first bad key: the codes before it are kept, the rest are 0, and Error
// holds that key's message. Keys 12, x, 44 give the codes 12, 0, 0.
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
    TShuffleGenerator gen = GeneratorFor(text);
    // The copy is taken before the first shuffle draws from gen, so both shuffles start from the
    // same state.
    TShuffleGenerator again = gen;
    const std::vector<uint16_t> set = CardCodes(codes);
    const std::vector<uint16_t> deck = Shuffled(set, gen);
    Check(deck == Shuffled(set, again), "the same seed gave another order");
    // Sorted copies compare the contents with repeats counted, so this holds for sets that are not
    // dealable too.
    std::vector<uint16_t> expected = set;
    std::vector<uint16_t> dealt = deck;
    std::sort(expected.begin(), expected.end());
    std::sort(dealt.begin(), dealt.end());
    Check(dealt == expected, "the shuffle is not an order of the set");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv); // lives as long as the process
    // Made here, so that a failure to create the folder ends the run before the first input.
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
        // The verdict is compared with Dealable in both directions: a good set refused is as much
        // a failure as a bad one accepted.
        const QString problem = CardSetProblem(set.Codes);
        Check(problem.isEmpty() == Dealable(set.Codes), "CardSetProblem misjudged the set",
              problem);
        // Every set is shuffled, whatever the verdict, since the shuffle must cope with an empty
        // or faulty one.
        CheckShuffle(set.Codes, text);
    } catch (const std::exception& e) {
        // Bad text has to come back as Error or as a problem, never as an exception. A failed
        // Check does not pass through here, because Fail aborts instead of throwing.
        Fail("the card set raised", e.what());
    }
    return 0;
}
