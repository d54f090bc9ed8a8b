#include "player/SendPace.h"

#include <algorithm>
#include <cmath>

namespace {
// However often the server refuses, the player still sends now and then,
// so a table is never left waiting without end.
constexpr double SlowestPerSecond = 1;
} // namespace

TSendPace::TSendPace(double perSecond, double burst)
    : PerSecond(perSecond), Burst(burst), Credit(burst) {
    Clock.start();
}

void TSendPace::Refill() {
    const qint64 now = Clock.elapsed();
    Credit = std::min(Burst, Credit + double(now - CreditTime) * PerSecond / 1000.0);
    CreditTime = now;
}

int TSendPace::WaitMs() {
    Refill();
    if (Credit >= 1) return 0;
    return int(std::ceil((1 - Credit) * 1000.0 / PerSecond));
}

void TSendPace::Take() {
    Refill();
    Credit -= 1;
}

void TSendPace::SlowDown() {
    Refill();
    PerSecond = std::max(SlowestPerSecond, PerSecond / 2);
    Burst = std::max(1.0, Burst / 2);
    Credit = std::min(Credit, 0.0);
}
