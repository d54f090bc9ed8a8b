#include "cards/CardsPanel.h"

#include "platform/Random.h"
#include "rules/Cards.h"
#include "rules/Deck.h"

#include <QResizeEvent>
#include <algorithm>

namespace {

constexpr int PanelHeight = 126;
constexpr int DealtCardTop = 30; // a lifted card sits at 0

// Deck positions the panel can hold.
constexpr int DeckCapacity = 52;

// Frees a card at once, unless it is inside one of its own click handlers:
// then it leaves the panel now and is freed when the handler has returned.
void DisposeCard(TCard* card) {
    if (!card) return;
    if (card->InHandler()) {
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    } else {
        delete card;
    }
}

} // namespace

TCardsPanel::TCardsPanel(QWidget* parent) : TGradPanel(parent) {
    resize(width(), PanelHeight);
    SetDeckSize(52);
    FillStandardSet();
    DealIndex = 0;
}

// The cards are the panel's children: Qt frees them with the panel.
TCardsPanel::~TCardsPanel() = default;

void TCardsPanel::resizeEvent(QResizeEvent* event) {
    TGradPanel::resizeEvent(event);
    Arrange();
}

void TCardsPanel::SetOnCardClick(TNotifyEvent e) {
    FOnCardClick = std::move(e);
    for (TCard* card : Cards.Objects)
        card->OnClick = FOnCardClick;
}

void TCardsPanel::SetOnCardDblClick(TNotifyEvent e) {
    FOnCardDblClick = std::move(e);
    for (TCard* card : Cards.Objects)
        card->OnDblClick = FOnCardDblClick;
}

void TCardsPanel::ShowAll() {
    if (Cards.Count() == 0) return;
    for (TCard* card : Cards.Objects)
        card->show();
    Arrange();
}

void TCardsPanel::Clear() {
    if (Cards.Count() == 0) return;
    while (Cards.Count() > 0) {
        TCard* card = Cards.Objects.back();
        Cards.Objects.pop_back();
        Cards.Strings.removeLast();
        DisposeCard(card);
    }
    DealIndex = 0;
}

void TCardsPanel::SetDeckSize(uint16_t n) {
    DeckSize = n;
    CardSet = TDynArray<int>(n);
    DealIndex = 0;
}

void TCardsPanel::FillStandardSet() {
    for (int i = 1; i <= 52; ++i)
        CardSet[i] = i;
}

uint16_t TCardsPanel::CardCode(TCardValue v, TCardSuit s) {
    // The one formula of the card code lives with the rules.
    return ::CardCode(v, s);
}

void TCardsPanel::DecodeCard(uint16_t c, TCardValue& v, TCardSuit& s) {
    // Signed arithmetic, so code 0 gives a suit outside the four (and an
    // image that does not exist) rather than a wrapped-around value.
    const int code = int(c) - 1;
    s = TCardSuit(code % 4);
    v = TCardValue(code / 4 + 1);
}

void TCardsPanel::Arrange() {
    if (Cards.Count() == 0) return;
    const auto shown = std::count_if(Cards.Objects.begin(), Cards.Objects.end(),
                                     [](TCard* card) { return !card->isHidden(); });
    if (shown == 0) return;
    const int step = width() / int(shown);
    int j = 0;
    for (int i = 0; i < Cards.Count(); ++i) {
        TCard* card = Cards.Card(i);
        if (card->isHidden()) continue;
        card->move(j * step, card->y());
        card->Tag = i;
        ++j;
    }
}

void TCardsPanel::DealCard() {
    // Positions beyond the deck's size, or beyond what the deck holds, are
    // never dealt.
    if (DealIndex >= DeckSize || DealIndex >= DeckCapacity) return;
    AddCard(Deck[DealIndex + 1]);
    ++DealIndex;
}

void TCardsPanel::ShowCodes(const std::vector<uint16_t>& codes) {
    Clear();
    for (uint16_t code : codes)
        AddCard(code);
    ShowAll();
}

void TCardsPanel::AddCard(uint16_t code) {
    auto* card = new TCard(this);
    card->hide();
    card->move(card->x(), DealtCardTop);
    card->OnClick = FOnCardClick;
    card->OnDblClick = FOnCardDblClick;
    const int index = Cards.Count();
    const QString name = "PCard" + QString::number(index + 1);
    card->setObjectName(name);
    Cards.Strings << name;
    Cards.Objects.push_back(card);
    card->Tag = index;
    Arrange();
    TCardValue v;
    TCardSuit s;
    DecodeCard(code, v, s);
    card->SetValue(v);
    card->SetSuit(s);
}

// Draws every position anew from the card set, with the game's one shuffle:
// every order is equally likely, and a card set with a code twice or a 0 in
// it cannot make the shuffle run forever.
void TCardsPanel::Shuffle() {
    for (uint16_t& position : Deck)
        position = 0;
    if (DeckSize == 0) return;
    TShuffleGenerator generator = ClockSeededGenerator();
    const int used = std::min<int>(DeckSize, DeckCapacity);
    std::vector<uint16_t> cards;
    for (int p = 1; p <= used; ++p)
        cards.push_back(uint16_t(CardSet[p]));
    const std::vector<uint16_t> shuffled = Shuffled(cards, generator);
    for (int p = 1; p <= used; ++p)
        Deck[p] = shuffled[std::size_t(p - 1)];
}
