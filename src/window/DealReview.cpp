#include "DealReview.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString CardsText(const std::vector<uint16_t>& codes) {
    QStringList texts;
    for (uint16_t code : codes)
        texts << CardText(code);
    return texts.join(' ');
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
    setWindowTitle(QString("Review of game %1").arg(deal.Game));
    if (parent) setFont(parent->font());

    auto* head = new QFormLayout;
    TakerText = PlainLabel(name(journal.Taker));
    head->addRow(PlainLabel("Taker:"), TakerText);
    head->addRow(PlainLabel("Solo:"), PlainLabel(journal.Solo ? "yes" : "no"));
    // The talon and the laid-away cards are seen by the taker alone.
    TalonText = PlainLabel(taker ? CardsText(journal.Talon) : QString("not seen"));
    head->addRow(PlainLabel("Talon as dealt:"), TalonText);
    LaidAwayText = PlainLabel(taker ? CardsText(journal.LaidAway) : QString("not seen"));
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
            Tricks->setItem(row, colPlayer1 + p - 1, Cell(CardText(trick.Cards[std::size_t(p)])));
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
