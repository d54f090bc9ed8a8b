#include "Voru01.h"

#include "CardSet.h"
#include "ErrorReport.h"
#include "Exceptions.h"
#include "GameLocation.h"
#include "Voru01Keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>

namespace {
const QColor clBlack(0, 0, 0);
const QColor clRed(255, 0, 0);
const QColor clBlue(0, 0, 255);

} // namespace

void SetFontColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, color);
    label->setPalette(palette);
}

void SetTransparent(QLabel* label, bool transparent) {
    // The label's Window colour (teal, from the layout) shows only when it fills.
    label->setAutoFillBackground(!transparent);
    label->update();
}

bool IsTransparent(const QLabel* label) {
    return !label->autoFillBackground();
}

void SetAutoSizedText(QLabel* label, const QString& text) {
    label->setText(text);
    label->resize(label->sizeHint().width(), label->height());
}

void SwapFaces(TCard* a, TCard* b) {
    const TCardValue value = a->Value();
    const TCardSuit suit = a->Suit();
    a->SetValue(b->Value());
    a->SetSuit(b->Suit());
    b->SetValue(value);
    b->SetSuit(suit);
}

TForm1::TForm1(QWidget* parent, const QString& gameDir, const QString& cardSetFile)
    : QWidget(parent), FGameDir(gameDir), FCardSetFile(cardSetFile) {
    setupUi(this);
    // Names come from the game file and the players: a name that looks like
    // markup is shown as the text it is, never rendered.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // A dialog border: the client area keeps its size, with no minimise or
    // maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(572, 386);
    move(138, 90);
    // The system's sans-serif font is wider than the one the layout was drawn
    // for: "New game" would not fit in its 57-pixel button. The buttons keep
    // the font and its size, semi-condensed.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        QFont narrow = button->font();
        narrow.setStretch(QFont::SemiCondensed);
        button->setFont(narrow);
    }

    Voru1 = new TVoru(this);
    if (!gameDir.isEmpty()) Voru1->GameDir = gameDir;
    SpeedButton1->setToolTip("Game folder: " + QDir::toNativeSeparators(Voru1->GameDir));
    // The poll raises the event from a timer tick; the handler guards itself
    // as every other handler here does, whoever raises it.
    Voru1->OnAction = [this](QObject* sender, TAction action) {
        Guarded([&] { Voru1Action(sender, action); });
    };

    Guarded([this] { FormCreate(); });
    Keys = new TWindowKeys(this);
}

TForm1::~TForm1() {
    FormDestroy();
    // Leaving the game is the game component's destruction; it goes first, while
    // every control its handler could reach still exists.
    delete Voru1;
    Voru1 = nullptr;
}

QString TForm1::CardSetFile() const {
    if (!FCardSetFile.isEmpty()) return FCardSetFile;
    const QString dir = FGameDir.isEmpty() ? QCoreApplication::applicationDirPath() : FGameDir;
    return QDir(dir).filePath(CardSetFileName);
}

void TForm1::FormCreate() {
    MCard2->hide();
    const QString fileName = CardSetFile();
    const TCardSetFile cardSet = ReadCardSet(fileName);
    RokaCards->SetDeckSize(uint16_t(cardSet.Codes.size()));
    for (int i = 1; i <= RokaCards->DeckSize; ++i)
        RokaCards->CardSet[i] = cardSet.Codes[i - 1];
    // The score sheet exists whatever the card set file holds: it is painted
    // from the first paint on.
    Scores = QStringList{"0", "0", "0"};

    // Why this card set cannot be dealt; "New game" tells it and refuses.
    QString problem;
    if (!cardSet.FileProblem.isEmpty())
        problem = cardSet.FileProblem;
    else if (!cardSet.Error.isEmpty())
        problem = cardSet.Error;
    else
        problem = CardSetProblem(cardSet.Codes);
    if (!problem.isEmpty())
        FCardSetFault = QString("The card set file %1 cannot be used: %2").arg(fileName, problem);

    // A key that is no number is reported now, as the reading meets it; a
    // missing file or section stays quiet until "New game".
    if (!cardSet.Error.isEmpty()) throw EConvertError(cardSet.Error);
}

void TForm1::FormDestroy() {
    Scores.clear();
}

bool TForm1::AskName(QString& name) {
    if (NameQuery) return NameQuery(name);
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle("ATTENTION!");
    dialog.setLabelText("Input your name");
    dialog.setTextValue(QString());
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(255);
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.textValue();
    return true;
}

void TForm1::BitBtn1Click() {
    Guarded([this] {
        // Asked anew at every press: the folder may have been made meanwhile.
        const QString folderProblem = GameDirProblem(Voru1->GameDir);
        if (!folderProblem.isEmpty()) throw Exception(folderProblem);
        if (!FCardSetFault.isEmpty()) throw Exception(FCardSetFault);
        QString name;
        if (!AskName(name)) return;
        // Off while Join runs: the third player's Join lets events through
        // while it waits, and a second Join must not start then.
        SpeedButton1->setEnabled(false);
        const int gamesLeft = FGamesLeft;
        try {
            Voru1->Join(name.left(255));
        } catch (...) {
            SpeedButton1->setEnabled(true);
            throw;
        }
        if (FGamesLeft != gamesLeft || !Voru1->Connected) {
            // The game ended by a leave while Join waited; the window already
            // shows the not-joined state.
            SpeedButton1->setEnabled(true);
            return;
        }
        SetStatus("Waiting for all player...");
    });
}

void TForm1::SetStatus(const QString& text) {
    Label5->setText(text);
    Label5->resize(std::max(5, Label5->sizeHint().width()), CardsPanel4->height());
}

void TForm1::ShowTrick() {
    for (int i = 1; i <= 3; ++i) {
        const uint16_t code = Voru1->Trick[i];
        if (code == 0 || !TrickCards[i]) continue;
        TCardValue value;
        TCardSuit suit;
        TCardsPanel::DecodeCard(code, value, suit);
        TrickCards[i]->SetValue(value);
        TrickCards[i]->SetSuit(suit);
        TrickCards[i]->SetShowDeck(false);
    }
}

void TForm1::ShowTrickDone() {
    const int me = Voru1->MyNumber;
    ShowTrick();
    SetStatus("Press OK for continue");
    OkBtn->show();
    RokaCards->SetOnCardDblClick(nullptr);
    SetAutoSizedText(Label8, QString::number(me == Voru1->Taker ? int(Voru1->TakerPoints)
                                                                : Voru1->SignedDefenderPoints()));
    if (Voru1->Active >= 1 && Voru1->Active <= 3 && PlayerLabels[Voru1->Active])
        SetTransparent(PlayerLabels[Voru1->Active], false);
}

void TForm1::Voru1Action(QObject*, TAction action) {
    const int me = Voru1->MyNumber;
    switch (action) {
    case actJoined: {
        Label3->setText(Voru1->NameOf(me));
        setWindowTitle("VORU " + Voru1->NameOf(me));
        PlayerLabels[me] = Label3;
        TrickCards[me] = GCard3;
        int p = NextPlayer(uint16_t(me));
        Label1->setText(Voru1->NameOf(p));
        PlayerLabels[p] = Label1;
        TrickCards[p] = GCard1;
        p = NextPlayer(uint16_t(p));
        Label2->setText(Voru1->NameOf(p));
        PlayerLabels[p] = Label2;
        TrickCards[p] = GCard2;
        // The score sheet's header shows the names known so far.
        PaintBox1->update();
        break;
    }
    case actNewDeal: {
        RokaCards->Clear();
        for (TCard* card : {MCard1, MCard2, MCard3, GCard1, GCard2, GCard3})
            card->SetShowDeck(true);
        MCard2->hide();
        SetAutoSizedText(Label6, QString::number(Voru1->Pool));
        SetAutoSizedText(Label8, "0");
        SelectedCard = nullptr;
        for (QLabel* label : PlayerLabels)
            if (label) SetFontColor(label, clBlack);
        SetStatus("Waiting for player " + Voru1->NameOf(Voru1->Dealer) + " dial...");
        DialBtn->show();
        DialBtn->setEnabled(me == Voru1->Dealer);
        for (QToolButton* button : {TakeBtn, PassBtn, PlayBtn, SoloBtn, OkBtn})
            button->hide();
        if (DialBtn->isEnabled()) SetStatus("Your dial");
        RokaCards->SetOnCardClick(nullptr);
        RokaCards->SetOnCardDblClick(nullptr);
        MCard1->OnClick = nullptr;
        MCard3->OnClick = nullptr;
        break;
    }
    case actDealt: {
        // A deal with an empty position comes from a damaged file: no hand to show.
        if (std::count(Voru1->Deck.begin(), Voru1->Deck.end(), uint16_t(0)) > 0) break;
        // The game's deck holds 26 codes; a card set of another size never
        // joins a game.
        const int deckSize = std::min<int>(RokaCards->DeckSize, DeckCards);
        for (int i = 1; i <= deckSize; ++i)
            RokaCards->Deck[i] = Voru1->Deck[i];
        RokaCards->DealIndex = uint16_t((me - 1) * HandCards);
        for (int i = 0; i < HandCards; ++i)
            RokaCards->DealCard();
        TCardValue value;
        TCardSuit suit;
        TCardsPanel::DecodeCard(RokaCards->Deck[25], value, suit);
        MCard1->SetValue(value);
        MCard1->SetSuit(suit);
        TCardsPanel::DecodeCard(RokaCards->Deck[26], value, suit);
        MCard3->SetValue(value);
        MCard3->SetSuit(suit);
        RokaCards->ShowAll();
        RokaCards->SetOnCardClick([this](QObject* sender) { RokaCardsCardClick(sender); });
        // Solo is offered beside Take and Pass.
        TakeBtn->show();
        PassBtn->show();
        SoloBtn->show();
        const int chooser = NextPlayer(Voru1->Dealer);
        SetStatus("Waiting for player " + Voru1->NameOf(chooser) + " choice...");
        for (QToolButton* button : {TakeBtn, PassBtn, SoloBtn})
            button->setEnabled(chooser == me);
        if (TakeBtn->isEnabled()) SetStatus("Your choice");
        break;
    }
    case actTaken: {
        const bool taker = Voru1->Active == me;
        MCard1->SetShowDeck(!taker);
        MCard3->SetShowDeck(!taker);
        PlayBtn->setEnabled(taker);
        PlayBtn->show();
        for (int p = 1; p <= 3; ++p)
            if (PlayerLabels[p]) SetFontColor(PlayerLabels[p], p == Voru1->Active ? clRed : clBlue);
        if (taker) {
            MCard1->OnClick = [this](QObject* sender) { MCard1Click(sender); };
            MCard3->OnClick = MCard1->OnClick;
        }
        break;
    }
    case actNextChoice: {
        SetStatus("Waiting for player " + Voru1->NameOf(Voru1->Active) + " choice...");
        for (QToolButton* button : {TakeBtn, PassBtn, SoloBtn})
            button->setEnabled(Voru1->Active == me);
        if (TakeBtn->isEnabled()) SetStatus("Your choice");
        break;
    }
    case actTurn: {
        SetStatus("Waiting for " + Voru1->NameOf(Voru1->Active) + " turn...");
        if (Voru1->Active == me) {
            SetStatus("Your turn");
            RokaCards->SetOnCardDblClick(
                [this](QObject* sender) { RokaCardsCardDblClick(sender); });
        } else {
            RokaCards->SetOnCardDblClick(nullptr);
        }
        ShowTrick();
        if (me == Voru1->Taker) SetAutoSizedText(Label8, QString::number(Voru1->TakerPoints));
        break;
    }
    case actTrickDone:
        ShowTrickDone();
        break;
    case actLeft:
        // The game is over for every copy that stays; the game component has
        // stopped polling, and this window goes back to the not-joined state.
        ++FGamesLeft;
        ShowNotJoined();
        break;
    default:
        break;
    }
}

void TForm1::ShowNotJoined() {
    QString leaver;
    if (Voru1->Active >= 1 && Voru1->Active <= 3 && PlayerLabels[Voru1->Active])
        leaver = PlayerLabels[Voru1->Active]->text();

    RokaCards->SetOnCardClick(nullptr);
    RokaCards->SetOnCardDblClick(nullptr);
    RokaCards->Clear();
    SelectedCard = nullptr;
    MCard1->OnClick = nullptr;
    MCard3->OnClick = nullptr;
    for (TCard* card : {MCard1, MCard2, MCard3, GCard1, GCard2, GCard3})
        card->SetShowDeck(true);
    MCard2->hide();
    for (QToolButton* button : {DialBtn, TakeBtn, PassBtn, SoloBtn, PlayBtn, OkBtn})
        button->hide();
    QLabel* const names[] = {Label1, Label2, Label3};
    for (int i = 0; i < 3; ++i) {
        QLabel* label = names[i];
        label->setText(QString("PLAYER%1").arg(i + 1));
        SetFontColor(label, clBlack);
        SetTransparent(label, true);
    }
    for (int p = 1; p <= 3; ++p) {
        PlayerLabels[p] = nullptr;
        TrickCards[p] = nullptr;
    }
    SetAutoSizedText(Label6, "0");
    SetAutoSizedText(Label8, "0");
    setWindowTitle("VORU");
    SetStatus(leaver.isEmpty() ? QString("A player has left the game")
                               : "Player " + leaver + " has left the game");
    SpeedButton1->setEnabled(true);
    SpeedButton1->show();
    PaintBox1->update();
}
