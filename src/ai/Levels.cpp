/*
 * Turns levels into names and back through one shared table, and builds the strategy for a level.
 * The seed goes to each strategy except the normal one, which takes none.
 */
#include "ai/EasyStrategy.h"
#include "ai/NormalStrategy.h"
#include "ai/RandomStrategy.h"
#include "ai/Strategy.h"
#include "ai/StrongStrategy.h"

namespace {
struct TLevelName {
    TLevel Level;
    const char* Name;
};
constexpr TLevelName LevelNames[] = {
    {TLevel::Random, "random"},
    {TLevel::Easy, "easy"},
    {TLevel::Normal, "normal"},
    {TLevel::Strong, "strong"},
};
} // namespace

// The whole name must match, case included; for an unknown name, level keeps its old value.
bool ParseLevel(const std::string& name, TLevel& level) {
    for (const TLevelName& entry : LevelNames)
        if (name == entry.Name) {
            level = entry.Level;
            return true;
        }
    return false;
}

const char* LevelName(TLevel level) {
    for (const TLevelName& entry : LevelNames)
        if (entry.Level == level) return entry.Name;
    return "random";
}

std::unique_ptr<TStrategy> MakeStrategy(TLevel level, uint64_t seed) {
    switch (level) {
    case TLevel::Random:
        break;
    case TLevel::Easy:
        return std::make_unique<TEasyStrategy>(seed);
    case TLevel::Normal:
        return std::make_unique<TNormalStrategy>();
    case TLevel::Strong:
        return std::make_unique<TStrongStrategy>(seed);
    }
    // Random leaves the switch to get here, and so would a value outside the enum.
    return std::make_unique<TRandomStrategy>(seed);
}
