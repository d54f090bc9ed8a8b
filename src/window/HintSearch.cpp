/*
 * Answers a repeated question from the stored hint and otherwise runs HintFor on the worker,
 * storing its result before handing it on.
 */
#include "window/HintSearch.h"

#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"

void THintSearch::Ask(const TPlayerView& view, TDealPhase phase, uint64_t seed, TAnswer answer) {
    if (Answered && Answered->View == view && Answered->Phase == phase) {
        answer(LastHint, view);
        return;
    }
    if (Asked && Asked->View == view && Asked->Phase == phase) return;
    Asked = TAsked{view, phase};
    Worker.Run([view, phase, seed] { return HintFor(view, phase, seed); },
               [this, view, phase, answer = std::move(answer)](std::optional<THint> hint,
                                                               const QString& error) {
                   // An older search that ends late must not clear the mark of a newer one.
                   if (Asked && Asked->View == view && Asked->Phase == phase) Asked.reset();
                   Guarded([&] {
                       // Thrown before Answered changes, so a failed search is never reused as an
                       // answer.
                       if (!hint) throw Exception("The hint could not be found: " + error);
                       Answered = TAsked{view, phase};
                       LastHint = *hint;
                       answer(*hint, view);
                   });
               });
}
