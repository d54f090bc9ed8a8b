#pragma once
// THintSearch: the window's hint searched off its GUI thread. The strong
// player's search of a first trick takes a good part of a second, which the
// window must not stand still for; the search runs on a thread of its own
// and its answer comes back to the GUI thread as an event there. A search
// works on a copy of the view; asking again for the view being searched
// starts nothing new, and for the view last answered answers at once.

#include "ai/Hint.h"
#include "platform/WorkerPool.h"

#include <QObject>
#include <functional>
#include <optional>

class THintSearch : public QObject {
    Q_OBJECT
  public:
    explicit THintSearch(QObject* parent = nullptr) : QObject(parent) {}

    // Searches the hint for view in phase; answer runs on this object's
    // thread with the hint and the view it is for, which the caller checks
    // against the moment it has come to.
    using TAnswer = std::function<void(const THint& hint, const TPlayerView& view)>;
    void Ask(const TPlayerView& view, TDealPhase phase, uint64_t seed, TAnswer answer);
    bool Searching() const { return Asked.has_value(); }

  private:
    struct TAsked {
        TPlayerView View;
        TDealPhase Phase;
    };
    std::optional<TAsked> Asked; // the last search asked for, until it answers
    std::optional<TAsked> Answered;
    THint LastHint;
    // Last, so it goes first: no answer of its search runs once this goes.
    TWorkerPool Worker{1};
};
