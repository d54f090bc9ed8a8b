// The review of the last deal: R, or a click on the newest row of the score
// sheet, opens a window that shows the deal this copy scored last, as its
// player heard it. It lives in this copy's memory alone; nothing of it goes
// into the game file.
//
// The review is not modal: the game waits for every player's answer, and a
// review that held the window would keep its player from answering while the
// other two move on. It stays open beside the table until it is closed, and
// the window goes on hearing and showing the game behind it.

#include "window/Voru01.h"

#include "platform/ErrorReport.h"
#include "window/TableNotes.h"
#include "window/Voru01Keys.h"

#include <QScreen>

void TForm1::SetUpReview() {
    Keys->OnReview = [this] { ShowReview(); };
    connect(PaintBox1, &TPaintBox::MouseDown, this, [this](QPoint pos) {
        if (NewestRowRect().contains(pos)) ShowReview();
    });
    PaintBox1->setToolTip("Click the newest game to review it (R)");
}

void TForm1::KeepScoredDeal() {
    LastDeal.Journal = Playing->ScoredJournal();
    for (int p = 1; p <= 3; ++p)
        LastDeal.Names[std::size_t(p)] = Playing->NameOf(p);
    LastDeal.Game = Sheet.Games();
    // The table shows the result until the next deal is dealt.
    if (Notes) Notes->ShowScored();
}

void TForm1::ShowReview() {
    Guarded([this] {
        if (LastDeal.Game == 0) return;
        // An open review of an older deal gives way to the newest.
        if (Review && Review->Game() != LastDeal.Game) delete Review;
        if (!Review) {
            Review = new TDealReview(LastDeal, this);
            Review->setAttribute(Qt::WA_DeleteOnClose);
            // Beside the table rather than over it, where the screen has room:
            // its player may go on playing with the review open.
            const QPoint beside = frameGeometry().topRight() + QPoint(8, 0);
            if (screen()->availableGeometry().contains(QRect(beside, Review->sizeHint())))
                Review->move(beside);
        }
        Review->show();
        Review->raise();
        Review->activateWindow();
    });
}
