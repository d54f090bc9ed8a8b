// cardtables writes the rules' card tables that the browser page needs, as
// JSON, so that the page sorts a hand and names what must be followed from
// the same tables as the rest of the system:
//
//   cardtables OUT.json
//
// "rank": the game's order of each card code 0..52 (lower first);
// "follow": what a card led asks to be followed, by code ("" for nothing).

#include "rules/Cards.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cardtables OUT.json\n");
        return 64;
    }
    std::string rank, follow;
    for (int code = 0; code <= MaxCardCode; ++code) {
        const char* const names[] = {"", "trumps", "spades", "clubs", "hearts"};
        rank += (code ? "," : "") + std::to_string(GameOrderRank(code));
        follow += std::string(code ? "," : "") + '"' + names[ClassOf(code)] + '"';
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "{\"rank\":[%s],\"follow\":[%s]}\n", rank.c_str(), follow.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
