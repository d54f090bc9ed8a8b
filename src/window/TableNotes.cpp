#include "window/TableNotes.h"

#include "online/PlayedSeat.h"
#include "ui_Voru01.h"
#include "window/DealReview.h"

#include <QLabel>
#include <QTimer>

namespace {

// Where each bid label stands: beside the name it belongs to. The two names
// at the top have the trick cards close below them, so their bids sit in the
// gap in a smaller type; the player's own has room to the right of the name.
const QRect BidPlaces[] = {{24, 21, 71, 11}, {96, 21, 71, 11}, {132, 215, 50, 13}};

QString Signed(int32_t delta) {
    return delta > 0 ? "+" + QString::number(delta) : QString::number(delta);
}

} // namespace

QString TTableNotes::BidText(TBid bid) {
    switch (bid) {
    case TBid::Pass:
        return "passes";
    case TBid::Take:
        return "takes";
    case TBid::Solo:
        return "solo";
    default:
        return QString();
    }
}

TTableNotes::TTableNotes(QWidget* table, Ui_TForm1& controls,
                         const TArray<QLabel*, 1, 3>& playerLabels, TPlayedSeat* const& playing,
                         const TScoredDeal& lastDeal)
    : QObject(table), Controls(controls), PlayerLabels(playerLabels), Playing(playing),
      LastDeal(lastDeal) {
    QLabel* const names[] = {controls.Label1, controls.Label2, controls.Label3};
    for (std::size_t i = 0; i < Bids.size(); ++i) {
        auto* label = new QLabel(names[i]->parentWidget());
        label->setObjectName(QString("BidLabel%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(BidPlaces[i]);
        label->setAlignment(i < 2 ? Qt::AlignHCenter | Qt::AlignTop
                                  : Qt::AlignLeft | Qt::AlignVCenter);
        QFont font = names[i]->font();
        font.setBold(false);
        font.setItalic(true);
        if (i < 2) font.setPixelSize(10);
        label->setFont(font);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->hide();
        Bids[i] = label;
    }

    // The lower half holds the hand in a deal; before and between deals it
    // is empty, and the notice stands there. Clicks go through to the hand.
    Notice = new QLabel(table);
    Notice->setObjectName("TableNotice");
    Notice->setTextFormat(Qt::PlainText);
    Notice->setWordWrap(true);
    Notice->setAlignment(Qt::AlignCenter);
    Notice->setGeometry(controls.RokaCards->x() + 16, controls.RokaCards->y() + 8,
                        controls.RokaCards->width() - 32, controls.RokaCards->height() - 16);
    Notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    FHoldTimer = new QTimer(this);
    FHoldTimer->setSingleShot(true);
    connect(FHoldTimer, &QTimer::timeout, this, [this] {
        if (FActed) EndHold();
    });
    SetNotice(
        "New game (N) or Online (O) to join; Add computer (C) fills a free seat; F1 for the rules");
}

QLabel* TTableNotes::BidLabel(int player) const {
    if (player < 1 || player > 3 || !PlayerLabels[player]) return nullptr;
    QLabel* const names[] = {Controls.Label1, Controls.Label2, Controls.Label3};
    for (std::size_t i = 0; i < Bids.size(); ++i)
        if (names[i] == PlayerLabels[player]) return Bids[i];
    return nullptr;
}

void TTableNotes::SetNotice(const QString& text) {
    if (text.isEmpty()) FHeld = false;
    Notice->setText(text);
    PlaceNotice();
    Notice->setVisible(!text.isEmpty());
    if (!text.isEmpty()) Notice->raise();
}

void TTableNotes::PlaceNotice() {
    bool handShown = false;
    for (const TCard* card : Controls.RokaCards->Cards.Objects)
        if (!card->isHidden()) handShown = true;
    const QRect hand = Controls.RokaCards->geometry();
    if (!handShown) {
        Notice->setGeometry(hand.x() + 16, hand.y() + 8, hand.width() - 32, hand.height() - 16);
        Notice->setStyleSheet(QString());
        return;
    }
    // Over the trick's places, below the names at the top and above this
    // player's own: during the bidding they hold nothing but backs.
    const QRect trick = Controls.CardsPanel1->geometry();
    Notice->setGeometry(trick.x() + 6, trick.y() + 33, trick.width() - 12, 170);
    Notice->setStyleSheet("background: rgba(255, 255, 255, 225); border: 1px solid #808080;");
}

void TTableNotes::StartHold() {
    FHeld = true;
    FActed = false;
    FHeldSince.start();
    FHoldTimer->stop();
}

void TTableNotes::EndHold() {
    FHoldTimer->stop();
    if (!FHeld) return;
    FHeld = false;
    // Before the next hand is dealt the notice stands where it stood.
    bool handShown = false;
    for (const TCard* card : Controls.RokaCards->Cards.Objects)
        if (!card->isHidden()) handShown = true;
    if (handShown) SetNotice(QString());
}

void TTableNotes::PlayerActed() {
    if (!FHeld) return;
    FActed = true;
    const qint64 left = HoldMs - FHeldSince.elapsed();
    if (left <= 0)
        EndHold();
    else
        FHoldTimer->start(int(left));
}

void TTableNotes::ShowBids() {
    for (QLabel* label : Bids)
        label->hide();
    const TDealJournal& journal = Playing->Journal();
    if (!journal.HasDeal() || !Playing->Joined()) return;
    for (int p = 1; p <= 3; ++p) {
        QLabel* label = BidLabel(p);
        const QString text = BidText(journal.Bids[std::size_t(p)]);
        if (!label || text.isEmpty()) continue;
        label->setText(text);
        label->show();
    }
}

void TTableNotes::ShowStep(TSeatStage stage) {
    const TPlayedSeat& voru = *Playing;
    switch (stage) {
    case TSeatStage::Joined:
        SetNotice("Waiting for players to join: Add computer (C) fills a free seat; F1 for the "
                  "rules");
        break;
    case TSeatStage::Left:
        SetNotice("New game (N) or Online (O) to join; Add computer (C) fills a free seat; F1 for "
                  "the rules");
        break;
    case TSeatStage::NewDeal:
        // A deal nobody took, or the result of the one just scored, stays in
        // view until the next deal is dealt.
        if (Playing->Journal().HasDeal() && Playing->Journal().AllPassed) {
            SetNotice(QString("All passed: the pool is %1; %2 deals")
                          .arg(QString::number(voru.Pool()), voru.NameOf(voru.Dealer())));
            StartHold();
        } else if (!(Playing->ScoredNow() && LastDeal.Game > 0) && !FHeld) {
            SetNotice(QString("%1 deals").arg(voru.NameOf(voru.Dealer())));
        }
        break;
    case TSeatStage::Dealt:
    case TSeatStage::Choosing:
    case TSeatStage::Taken:
    case TSeatStage::Turn:
    case TSeatStage::TrickDone: {
        const TTrickCards table = voru.Table();
        const bool cardDown = table[1] != 0 || table[2] != 0 || table[3] != 0;
        if (FHeld && !cardDown && stage != TSeatStage::TrickDone &&
            !(FActed && FHeldSince.elapsed() >= HoldMs))
            PlaceNotice();
        else
            SetNotice(QString());
        break;
    }
    case TSeatStage::None:
        break;
    }
    ShowBids();
}

void TTableNotes::ShowScored() {
    SetNotice(ResultText());
    StartHold();
    ShowBids();
}

QString TTableNotes::ResultText() const {
    const TScoredDeal& deal = LastDeal;
    const TDealJournal& journal = deal.Journal;
    const auto name = [&deal](int player) {
        return player >= 1 && player <= 3 ? deal.Names[std::size_t(player)] : QString();
    };
    QStringList changes;
    for (int p = 1; p <= 3; ++p)
        changes << name(p) + ' ' +
                       Signed(p == journal.Taker ? journal.TakerDelta : journal.DefenderDelta);
    // One arg() for every part: a name holding "%1" stays the name it is.
    return QString("Deal %1: %2 took%3 and %4 with %5 points; the defenders have %6.\n"
                   "%7\nR reviews the deal.")
        .arg(QString::number(deal.Game), name(journal.Taker), journal.Solo ? " solo" : "",
             journal.TakerDelta > 0 ? "won" : "lost", QString::number(journal.TakerPoints),
             QString::number(journal.DefenderPoints), changes.join(",  "));
}
