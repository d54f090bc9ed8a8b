/*
 * Shows the rules from a Markdown text built into the program, with rows of real card widgets
 * between the paragraphs. The constructor reads the text line by line, gathers ordinary lines into
 * labels and turns each cards line into a row, keeping the order of the text. ShowFor is the way
 * in that reuses a window already open for the same parent.
 */
#include "window/RulesWindow.h"

#include "cards/Card.h"
#include "cards/CardsPanel.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

// Q_INIT_RESOURCE must be used outside any namespace, so this function stands apart from the
// unnamed one below.
static void InitRulesResources() {
    Q_INIT_RESOURCE(rules);
}

namespace {

QLabel* TextPart(const QString& markdown) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::MarkdownText);
    label->setText(markdown);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString RulesText() {
    // The static makes the registration run once, before the first attempt to open the file. If
    // the file cannot be opened, the text is empty and the window shows no rules.
    static const bool ready = (InitRulesResources(), true);
    (void)ready;
    QFile file(":/docs/rules.md");
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

TRulesWindow::TRulesWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Voru: the rules");
    setObjectName("RulesWindow");
    // A dialog is a window of its own and does not take over its parent's font by itself.
    if (parent) setFont(parent->font());

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // A line "<!-- cards: 47 45 ... -->" in the text stands for a row of those
    // cards; a document viewer shows nothing there.
    static const QRegularExpression cardsLine(R"(^<!--\s*cards:\s*([0-9 ]+)-->\s*$)");
    QString text;
    // Lines are joined into one label so that Markdown spanning several of them, such as a list or
    // a table, is read as a whole. Blank stretches make no label.
    const auto flushText = [&] {
        if (!text.trimmed().isEmpty()) column->addWidget(TextPart(text));
        text.clear();
    };
    for (const QString& line : RulesText().split('\n')) {
        const QRegularExpressionMatch match = cardsLine.match(line.trimmed());
        if (!match.hasMatch()) {
            text += line + '\n';
            continue;
        }
        // The text gathered so far must go into the column before the row, or the cards would
        // stand above it.
        flushText();
        auto* row = new QWidget;
        auto* cards = new QHBoxLayout(row);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(2);
        std::vector<TCard*> rowCards;
        // For "<!-- cards: 47 45 -->" the capture is "47 45 ", and skipping empty parts leaves
        // just 47 and 45.
        for (const QString& number : match.captured(1).split(' ', Qt::SkipEmptyParts)) {
            TCardValue value;
            TCardSuit suit;
            TCardsPanel::DecodeCard(uint16_t(number.toUInt()), value, suit);
            auto* card = new TCard(row);
            card->SetValue(value);
            card->SetSuit(suit);
            card->SetShowDeck(false);
            card->setFixedSize(TCard::CardWidth, TCard::CardHeight);
            card->setToolTip(QString("Card %1").arg(number));
            cards->addWidget(card);
            rowCards.push_back(card);
        }
        cards->addStretch();
        // Holds pointers only: the cards belong to their row widget and go with the window.
        CardRows.push_back(rowCards);
        column->addWidget(row);
    }
    // Adds the text after the last cards line, which no further row would flush.
    flushText();
    column->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    // Seven trumps to a row would not do: the whole row of fourteen is seen,
    // as it is ranked, with room for the text beside it.
    resize(14 * (TCard::CardWidth + 2) + 60, 640);
}

// Closing deletes the window, so the next call finds no child and builds a new one, and a returned
// pointer is good only until then. Without a parent there is nothing to search, and each call
// opens another window.
TRulesWindow* TRulesWindow::ShowFor(QWidget* parent) {
    TRulesWindow* window = parent ? parent->findChild<TRulesWindow*>() : nullptr;
    if (!window) {
        window = new TRulesWindow(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
