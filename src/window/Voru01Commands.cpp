// The player's commands: deal, take, solo, pass, the exchange with the talon,
// the start of play, playing a card and confirming a trick or a game. Each
// changes the window and calls one command of the seat it plays; the next step
// of the table comes back through ShowStep.
//
// When that operation fails (the shared file does not answer), the command is
// offered again: Take, Solo and Play change the window only after the call, so
// their buttons stay as they were; Dial, Pass, the play of a card and OK change
// the window first, and put back what they changed before the failure goes to
// the error report. Otherwise the game would wait for a command that nobody
// could give any more.

#include "window/Voru01.h"

#include "platform/ErrorReport.h"
#include "rules/Cards.h"
#include "window/TableNotes.h"

#include <algorithm>
#include <array>

namespace {
constexpr int LoweredTop = 30;
constexpr int LiftedTop = 0;

void MoveTop(TCard* card, int top) {
    card->move(card->x(), top);
}

// Runs a game operation; when it raises, undo runs and the error goes on.
template <typename Operation, typename Undo> void OfferAgainOnFailure(Operation op, Undo undo) {
    try {
        op();
    } catch (...) {
        undo();
        throw;
    }
}
} // namespace

QString FollowReason(uint16_t led) {
    switch (ClassOf(led)) {
    case ccTrump:
        return "You must follow trumps.";
    case ccSpades:
        return "You must follow spades.";
    case ccClubs:
        return "You must follow clubs.";
    case ccHearts:
        return "You must follow hearts.";
    default:
        return QString();
    }
}

void TForm1::PlayerActs() {
    if (Notes) Notes->PlayerActed();
}

uint16_t TForm1::CodeOf(const TCard* card) const {
    return TCardsPanel::CardCode(card->Value(), card->Suit());
}

void TForm1::DialBtnClick() {
    Guarded([this] {
        PlayerActs();
        DialBtn->setEnabled(false);
        OfferAgainOnFailure([this] { DealCards(); }, [this] { DialBtn->setEnabled(true); });
    });
}

void TForm1::DealCards() {
    Playing->Dial();
}

void TForm1::TakeBtnClick() {
    Guarded([this] {
        PlayerActs();
        if (!Playing->Bid(TBid::Take)) return;
        for (QToolButton* button : {TakeBtn, PassBtn, SoloBtn})
            button->setEnabled(false);
    });
}

void TForm1::SoloBtnClick() {
    Guarded([this] {
        PlayerActs();
        if (!Playing->Bid(TBid::Solo)) return;
        for (QToolButton* button : {TakeBtn, PassBtn, SoloBtn})
            button->setEnabled(false);
    });
}

void TForm1::PassBtnClick() {
    Guarded([this] {
        PlayerActs();
        const std::array<QToolButton*, 3> choice{TakeBtn, PassBtn, SoloBtn};
        for (QToolButton* button : choice)
            button->setEnabled(false);
        OfferAgainOnFailure([this] { Playing->Bid(TBid::Pass); },
                            [&] {
                                for (QToolButton* button : choice)
                                    button->setEnabled(true);
                            });
    });
}

void TForm1::RokaCardsCardClick(QObject* sender) {
    Guarded([this, sender] {
        auto* card = qobject_cast<TCard*>(sender);
        if (!card) return;
        if (card->y() == LoweredTop) {
            if (!SelectedCard) {
                SelectedCard = card;
                MoveTop(card, LiftedTop);
            } else {
                SwapFaces(card, SelectedCard);
                MoveTop(SelectedCard, LoweredTop);
                SelectedCard = nullptr;
            }
        } else if (card == SelectedCard) {
            MoveTop(card, LoweredTop);
            SelectedCard = nullptr;
        }
    });
}

void TForm1::MCard1Click(QObject* sender) {
    Guarded([this, sender] {
        auto* talonCard = qobject_cast<TCard*>(sender);
        if (!talonCard || !SelectedCard) return;
        const int place = talonCard == MCard1 ? 0 : 1;
        const uint16_t out = FExchange.Place(place);
        if (!FExchange.Swap(CodeOf(SelectedCard), place)) return;
        // The card from the talon takes the hand card's place in the row.
        ShowFace(talonCard, FExchange.Place(place));
        ShowFace(SelectedCard, out);
        MoveTop(SelectedCard, LoweredTop);
        SelectedCard = nullptr;
    });
}

void TForm1::PlayBtnClick() {
    Guarded([this] {
        PlayerActs();
        if (!Playing->LayAway(FExchange.Place(0), FExchange.Place(1))) return;
        PlayBtn->setEnabled(false);
        // The two cards are laid away now: from here on the talon place shows
        // them and then the last trick, and no click exchanges with it.
        MCard1->OnClick = nullptr;
        MCard3->OnClick = nullptr;
    });
}

void TForm1::RokaCardsCardDblClick(QObject* sender) {
    Guarded([this, sender] {
        auto* card = qobject_cast<TCard*>(sender);
        if (!card) return;
        // A card that does not follow is refused while the hand holds one
        // that does, and the status line says what must be followed.
        const std::vector<uint16_t> playable = Playing->PlayableCards();
        if (std::find(playable.begin(), playable.end(), CodeOf(card)) == playable.end()) {
            const QString reason = FollowReason(Playing->View().Led());
            if (!reason.isEmpty()) SetStatus(reason);
            return;
        }
        PlayHandCard(card);
    });
}

void TForm1::PlayHandCard(TCard* card) {
    PlayerActs();
    const uint16_t code = CodeOf(card);
    GCard3->SetValue(card->Value());
    GCard3->SetSuit(card->Suit());
    GCard3->SetShowDeck(false);
    SelectedCard = nullptr;
    card->hide();
    RokaCards->Arrange();
    RokaCards->SetOnCardDblClick(nullptr);
    OfferAgainOnFailure([this, code] { Playing->Play(code); },
                        [this, card] {
                            // The turn has not passed on: the card goes back
                            // into the hand, lowered, and may be played again.
                            MoveTop(card, LoweredTop);
                            card->show();
                            RokaCards->Arrange();
                            GCard3->SetShowDeck(true);
                            RokaCards->SetOnCardDblClick(
                                [this](QObject* sender) { RokaCardsCardDblClick(sender); });
                        });
}

void TForm1::OkBtnClick() {
    Guarded([this] {
        PlayerActs();
        SetStatus("Waiting for all select OK...");
        for (TCard* card : {GCard1, GCard2, GCard3})
            card->SetShowDeck(true);
        // The last trick lies as its players sit: the next player's card at
        // the upper left, the one after's at the upper right, this player's
        // below them.
        const TSeatState seat = Playing->SeatState();
        const int next = NextPlayer(uint16_t(seat.Me));
        const std::pair<TCard*, int> places[] = {
            {MCard1, next}, {MCard3, NextPlayer(uint16_t(next))}, {MCard2, seat.Me}};
        MCard2->show();
        for (const auto& [place, player] : places) {
            ShowFace(place, seat.Table[std::size_t(player)]);
            place->SetShowDeck(false);
        }
        ShowLastTrickWinner(seat);
        for (QLabel* label : PlayerLabels)
            if (label) SetTransparent(label, true);
        OkBtn->hide();

        // A confirmation that fails shows the finished trick and OK again.
        OfferAgainOnFailure([this] { Playing->Confirm(); },
                            [this] {
                                LastTrickLabel->hide();
                                ShowTrickDone(Playing->SeatState());
                            });
    });
}
