#include "window/DealReview.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Hearts and diamonds are red, as on the cards themselves.
bool RedSuit(uint16_t code) {
    return IsCardCode(code) && (CardSuitOf(code) == 1 || CardSuitOf(code) == 3);
}

const QColor RedInk(200, 0, 0);

// The cards as rich text, each in its suit's colour. Card texts hold no
// markup of their own.
QString CardsHtml(const std::vector<uint16_t>& codes) {
    QStringList texts;
    for (uint16_t code : codes)
        texts << (RedSuit(code) ? QString("<span style=\"color:%1\">%2</span>")
                                      .arg(RedInk.name(), CardText(code))
                                : CardText(code));
    return texts.join(' ');
}

QLabel* CardsLabel(const std::vector<uint16_t>& codes) {
    auto* label = new QLabel(CardsHtml(codes));
    label->setTextFormat(Qt::RichText);
    return label;
}

// A label for text that came from the players or the game file: shown as the
// text it is, never rendered as markup.
QLabel* PlainLabel(const QString& text = QString()) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignCenter) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* CardCell(uint16_t code) {
    QTableWidgetItem* item = Cell(CardText(code));
    if (RedSuit(code)) item->setForeground(RedInk);
    return item;
}

QString BidWord(TBid bid) {
    switch (bid) {
    case TBid::Pass:
        return "passed";
    case TBid::Take:
        return "took";
    case TBid::Solo:
        return "took solo";
    default:
        return QString();
    }
}

} // namespace

QString CardText(uint16_t code) {
    if (!IsCardCode(code)) return QString();
    static const char* const values[] = {"A", "2", "3",  "4", "5", "6", "7",
                                         "8", "9", "10", "J", "Q", "K"};
    // Spades, diamonds, clubs, hearts: the order of the card codes.
    static const char16_t suits[] = {u'\u2660', u'\u2666', u'\u2663', u'\u2665'};
    return QString(values[CardValueOf(code) - 1]) + QChar(suits[CardSuitOf(code)]);
}

TDealReview::TDealReview(const TScoredDeal& deal, QWidget* parent)
    : QDialog(parent), FGame(deal.Game) {
    const TDealJournal& journal = deal.Journal;
    const auto name = [&deal](int player) {
        return player >= 1 && player <= 3 ? deal.Names[std::size_t(player)] : QString();
    };
    const bool taker = journal.Taker != 0 && journal.Taker == journal.Me;

    // A window of its own beside the table, in the table's font.
    // Every row of the score sheet is a deal, and so is this review.
    setWindowTitle(QString("Review of deal %1").arg(deal.Game));
    if (parent) setFont(parent->font());

    auto* head = new QFormLayout;
    TakerText = PlainLabel(name(journal.Taker));
    head->addRow(PlainLabel("Taker:"), TakerText);
    head->addRow(PlainLabel("Solo:"), PlainLabel(journal.Solo ? "yes" : "no"));
    // In the order of choosing: from the player after the dealer round to
    // the dealer; a player the bidding never reached is left out.
    QStringList bids;
    for (int i = 1; i <= 3; ++i) {
        const int p =
            journal.Dealer >= 1 && journal.Dealer <= 3 ? (journal.Dealer + i - 1) % 3 + 1 : i;
        const QString word = BidWord(journal.Bids[std::size_t(p)]);
        if (!word.isEmpty()) bids << name(p) + ' ' + word;
    }
    BidsText = PlainLabel(bids.join(", "));
    head->addRow(PlainLabel("Bids:"), BidsText);
    HandText = CardsLabel(journal.Hand);
    head->addRow(PlainLabel("Your hand as dealt:"), HandText);
    // The talon and the laid-away cards are seen by the taker alone.
    TalonText = taker ? CardsLabel(journal.Talon) : PlainLabel("not seen");
    head->addRow(PlainLabel("Talon as dealt:"), TalonText);
    LaidAwayText = taker ? CardsLabel(journal.LaidAway) : PlainLabel("not seen");
    head->addRow(PlainLabel("Laid away:"), LaidAwayText);

    Tricks = new QTableWidget(int(journal.Tricks.size()), colPoints + 1);
    Tricks->setHorizontalHeaderLabels(
        {"Trick", "Led by", name(1), name(2), name(3), "Won by", "Points"});
    Tricks->verticalHeader()->hide();
    Tricks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tricks->setSelectionMode(QAbstractItemView::NoSelection);
    // Keys belong to the review window: Escape closes it wherever it is pressed.
    Tricks->setFocusPolicy(Qt::NoFocus);
    Tricks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Tricks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Tricks->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (int row = 0; row < Tricks->rowCount(); ++row) {
        const TSeenTrick& trick = journal.Tricks[std::size_t(row)];
        Tricks->setItem(row, colTrick, Cell(QString::number(row + 1)));
        Tricks->setItem(row, colLeader, Cell(name(trick.Leader), Qt::AlignLeft));
        for (int p = 1; p <= 3; ++p)
            Tricks->setItem(row, colPlayer1 + p - 1, CardCell(trick.Cards[std::size_t(p)]));
        Tricks->setItem(row, colWinner, Cell(name(trick.Winner), Qt::AlignLeft));
        Tricks->setItem(row, colPoints, Cell(QString::number(trick.Points)));
    }
    Tricks->resizeColumnsToContents();
    Tricks->resizeRowsToContents();

    auto* foot = new QFormLayout;
    // One arg() for all parts: a name holding "%1" stays the name it is.
    PointsText = PlainLabel(QString("%1 %2, defenders %3")
                                .arg(name(journal.Taker), QString::number(journal.TakerPoints),
                                     QString::number(journal.DefenderPoints)));
    foot->addRow(PlainLabel("Points:"), PointsText);
    // The row of the score sheet, in its columns' order.
    QStringList score;
    for (int p = 1; p <= 3; ++p)
        score << name(p) + ' ' +
                     QString::number(p == journal.Taker ? journal.TakerDelta
                                                        : journal.DefenderDelta);
    ScoreText = PlainLabel(score.join(", "));
    foot->addRow(PlainLabel("Score:"), ScoreText);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(Tricks);
    layout->addLayout(foot);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
