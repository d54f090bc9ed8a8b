/*
 * Turns the key names of an ini section into card codes, judges whether they make a deal, and
 * narrows them to the deal's type. Failures come back as text in the result, not as exceptions.
 */
#include "game/CardSet.h"

#include "platform/Exceptions.h"
#include "platform/FileKind.h"
#include "platform/IniKeys.h"

#include <algorithm>
#include <set>

TCardSetFile ReadCardSet(const QString& fileName) {
    TCardSetFile result;
    const TRegularFileText file = ReadRegularFile(fileName);
    if (!file.Read) {
        result.FileProblem = file.Problem;
        return result;
    }
    result.Keys = SectionKeys(file.Bytes, CardSetSection);
    // Sized before converting, so Codes stays parallel to Keys: keys 5, x, 7 give codes 5, 0, 0.
    result.Codes.assign(result.Keys.size(), 0);
    for (int i = 0; i < result.Keys.size(); ++i) {
        try {
            result.Codes[i] = StrToInt(result.Keys[i]);
        } catch (const EConvertError& e) {
            result.Error = e.Message();
            break;
        }
    }
    return result;
}

QString CardSetProblem(const std::vector<int>& codes) {
    if (codes.empty()) return "it lists no cards in section [CARDS]";
    if (codes.size() != 26)
        return QString("it lists %1 cards in section [CARDS], a deal needs 26").arg(codes.size());
    std::set<int> seen;
    for (int code : codes) {
        if (code < 1 || code > 52) return QString("card code %1 is not between 1 and 52").arg(code);
        if (!seen.insert(code).second) return QString("card code %1 is listed twice").arg(code);
    }
    return {};
}

std::vector<uint16_t> CardCodes(const std::vector<int>& codes) {
    // Narrowing to 16 bits keeps the values only after CardSetProblem found none: 65537 would
    // become 1.
    return {codes.begin(), codes.end()};
}
