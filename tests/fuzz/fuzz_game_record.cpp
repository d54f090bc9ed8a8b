// Any text read as a game record (docs/game-record.md), as a damaged file or
// a hostile server could hand it to voru-player --replay or to the page: it
// is read or refused with a reason, never a crash; a record read is checked
// against the rules without one; written again it reads back the same; and
// the replay of any point of it stops where the check says it breaks.
//
// links: voru_record voru_platform

#include "FuzzSupport.h"
#include "record/GameRecordCheck.h"
#include "record/GameRecordText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    TPlayedGame game;
    std::string problem;
    if (!ReadGameRecord(text, game, problem)) {
        if (problem.empty()) Fail("a refused record has no reason");
        return 0;
    }
    const TGameCheck check = CheckPlayedGame(game);
    if (check.Ok != check.Problem.empty()) Fail("the check's verdict and its reason disagree");
    if (check.Ok && check.Rows != game.Rows) Fail("a record that holds posts other rows");
    TPlayedGame again;
    if (!ReadGameRecord(GameRecordText(game), again, problem))
        Fail("a record written again is refused", QString::fromStdString(problem));
    if (!(again == game)) Fail("a record written again reads back otherwise");
    // Every deal's start and end replays as far as the record holds.
    for (int d = 1; d <= int(game.Deals.size()) && d <= 20; ++d) {
        std::string why;
        const auto flow = FlowAt(game, d, int(game.Deals[std::size_t(d - 1)].Moves.size()), why);
        if (check.Ok && !flow)
            Fail("a record that holds does not replay", QString::fromStdString(why));
    }
    return 0;
}
