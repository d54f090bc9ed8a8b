#include "window/Voru01.h"

#include "game/CardSet.h"
#include "game/GameLocation.h"
#include "online/OnlineSeat.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "platform/Random.h"
#include "window/TurnCall.h"
#include "window/Voru01Keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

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
    : QWidget(parent), FGameDir(gameDir), FCardSetFile(cardSetFile),
      DealGen(ClockSeededGenerator()) {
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

    // What the two counters count.
    const QString points =
        "P: the card points your side has won in this deal, the pool's extras included";
    Label7->setToolTip(points);
    Label8->setToolTip(points);
    const QString pool =
        "The pool (PULE): a deal all players pass adds one; while it holds any, a trick with "
        "card points that the taker wins takes one away, +2 for the taker and -1 for the "
        "defenders (not in a solo)";
    Label4->setToolTip(pool);
    Label6->setToolTip(pool);

    LastTrickLabel = new QLabel(CardsPanel3);
    LastTrickLabel->setObjectName("LastTrickLabel");
    LastTrickLabel->setTextFormat(Qt::PlainText);
    LastTrickLabel->setAlignment(Qt::AlignCenter);
    LastTrickLabel->setGeometry(4, 189, 145, 14);
    LastTrickLabel->hide();

    if (!gameDir.isEmpty()) Voru1->GameDir = gameDir;
    SpeedButton1->setToolTip("Game folder: " + QDir::toNativeSeparators(Voru1->GameDir));
    // The poll raises the event from a timer tick; the handler guards itself
    // as every other handler here does, whoever raises it.
    Voru1->OnAction = [this](QObject* sender, TAction action) {
        Guarded([&] { Voru1Action(sender, action); });
        ShowComputerControl();
        Guarded([&] { ShowTableNotes(StageOfAction(action)); });
    };
    // All three confirmed a deal: its row is on the sheet now, and the table
    // shows its result.
    Seat.OnScored = [this] { ShowScored(); };

    // While the game file does not answer, the status line says so; when it
    // answers again, the line says what it said before.
    Voru1->OnStatus = [this](const QString& status) {
        if (status.isEmpty()) {
            if (FStatusBeforeOutage) SetStatus(*FStatusBeforeOutage);
            FStatusBeforeOutage.reset();
            return;
        }
        if (!FStatusBeforeOutage) FStatusBeforeOutage = Label5->text();
        SetStatus(status);
    };

    Guarded([this] { FormCreate(); });
    Keys = new TWindowKeys(this, *this, SelectedCard, Host);
    SetUpReview();
    SetUpComputers();
    SetUpLearning();
    SetUpView();
    TurnCall = new TTurnCall(this, [this]() -> QWidget* { return Host ? Host.data() : window(); });
    TurnCall->AddSetting(ViewMenu, [this] { return WindowSettingsFile; });
    SetUpOnline();
}

TForm1::~TForm1() {
    // A window closed at a server's table keeps its seat there for the
    // server's grace: opened again, it takes the seat back with its token;
    // the server for the local network stops with the window.
    Session->Close();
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
    // The seat checks that every deal is a deal of this set.
    Seat.SetCardSet(CardCodes(cardSet.Codes));
    // The score sheet exists whatever the card set file holds: it is painted
    // from the first paint on.
    Sheet = TScoreSheet();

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
    Sheet.Scores.clear();
}

bool TForm1::AskName(QString& name) {
    if (name.isEmpty()) name = LastName();
    bool given = false;
    if (NameQuery) {
        given = NameQuery(name);
    } else {
        QInputDialog dialog(this);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle("ATTENTION!");
        dialog.setLabelText("Input your name");
        dialog.setTextValue(name);
        if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(255);
        given = dialog.exec() == QDialog::Accepted;
        if (given) name = dialog.textValue();
    }
    if (given) KeepLastName(name.left(255));
    return given;
}

void TForm1::BitBtn1Click() {
    Guarded([this] {
        // Asked anew at every press: the folder may have been made meanwhile.
        const QString folderProblem = GameDirProblem(Voru1->GameDir);
        if (!folderProblem.isEmpty()) throw Exception(folderProblem);
        if (!FCardSetFault.isEmpty()) throw Exception(FCardSetFault);
        QString name;
        if (!AskName(name)) return;
        const QString kept = FileGameName(name);
        if (kept != name.trimmed()) {
            const QString note =
                QString("The game file holds a name of at most %1 Latin-1 characters: you "
                        "play as \"%2\".")
                    .arg(MaxNameLength)
                    .arg(kept);
            if (NameNote)
                NameNote(note);
            else
                QMessageBox::information(this, "VORU", note);
        }
        // Off while Join runs: the third player's Join lets events through
        // while it waits, and a second Join must not start then.
        SpeedButton1->setEnabled(false);
        const int gamesLeft = FGamesLeft;
        // A new game starts a new score sheet, for the players of that game.
        Seat.NewGame();
        LastDeal = TScoredDeal();
        PaintBox1->update();
        try {
            Voru1->Join(kept);
        } catch (...) {
            SpeedButton1->setEnabled(true);
            throw;
        }
        if (FGamesLeft != gamesLeft || !Voru1->Connected()) {
            // The game ended by a leave while Join waited; the window already
            // shows the not-joined state.
            SpeedButton1->setEnabled(true);
            return;
        }
        SetStatus("Waiting for all player...");
        ShowComputerControl();
        AddComputersOnJoin();
        ShowComputerControl();
        ShowOnlineControl();
    });
}

void TForm1::SetStatus(const QString& text) {
    FStatusText = text;
    // At a server's table, a seat kept for a lost connection is said after
    // the line, with the time it is still kept.
    const QString shown = text + AwayNote();
    Label5->setText(shown);
    Label5->resize(std::max(5, Label5->sizeHint().width()), CardsPanel4->height());
}
void TForm1::ShowTrick(const TSeatState& s) {
    const TTrickCards table = s.Table;
    for (int i = 1; i <= 3; ++i) {
        if (!TrickCards[i]) continue;
        const uint16_t code = table[std::size_t(i)];
        // A player who has not played to this trick shows a back: what OK and
        // actNewDeal left there, also when the window missed a step since.
        if (code == 0) {
            TrickCards[i]->SetShowDeck(true);
            continue;
        }
        TCardValue value;
        TCardSuit suit;
        TCardsPanel::DecodeCard(code, value, suit);
        TrickCards[i]->SetValue(value);
        TrickCards[i]->SetSuit(suit);
        TrickCards[i]->SetShowDeck(false);
    }
}

void TForm1::ShowTrickDone(const TSeatState& s) {
    ShowTrick(s);
    SetStatus("Press OK for continue");
    OkBtn->show();
    RokaCards->SetOnCardDblClick(nullptr);
    SetAutoSizedText(Label8, QString::number(s.Me == s.Taker ? s.TakerPoints : s.DefenderPoints));
    if (s.Active >= 1 && s.Active <= 3 && PlayerLabels[s.Active])
        SetTransparent(PlayerLabels[s.Active], false);
}

void TForm1::Voru1Action(QObject*, TAction action) {
    // The seat brings its deal up to the record, whatever actions this copy
    // missed, and checks every step on the way; the window then draws from it.
    const bool newDeal = Seat.Hear(action);
    // A step that breaks the rules stopped the game: the window goes back to
    // the table before a game when the leave comes, and shows nothing else.
    if (Seat.Stopped()) {
        if (action == actLeft) {
            ShowNotJoined(Playing->SeatState());
            SetStatus("The game was stopped: a step broke the rules");
        }
        return;
    }
    ShowStep(StageOfAction(action), newDeal);
}

void TForm1::ShowStep(TSeatStage stage, bool newDeal) {
    const TSeatState s = Playing->SeatState();
    const int me = s.Me;
    if (newDeal) ShowNewDeal(s);
    if (s.HasDeal && stage != TSeatStage::NewDeal && stage != TSeatStage::Left) {
        // The talon's faces first: the hand leaves out the cards that lie
        // in the talon's places while the taker exchanges.
        ShowTalon(s, newDeal);
        ShowHand(s);
    }
    switch (stage) {
    case TSeatStage::Joined: {
        SetNameLabel(Label3, s.NameOf(me));
        setWindowTitle("VORU " + s.NameOf(me));
        PlayerLabels[me] = Label3;
        TrickCards[me] = GCard3;
        int p = NextPlayer(uint16_t(me));
        SetNameLabel(Label1, s.NameOf(p));
        PlayerLabels[p] = Label1;
        TrickCards[p] = GCard1;
        p = NextPlayer(uint16_t(p));
        SetNameLabel(Label2, s.NameOf(p));
        PlayerLabels[p] = Label2;
        TrickCards[p] = GCard2;
        // The score sheet's header shows the names known so far.
        PaintBox1->update();
        return; // no command is due before the first deal
    }
    case TSeatStage::NewDeal:
        ShowNewDeal(s);
        if (s.Step == TStep::Dial) SetStatus("Your dial");
        break;
    case TSeatStage::Dealt:
    case TSeatStage::Choosing: {
        // The first chooser after the deal, or the one a pass handed on to.
        const int chooser = stage == TSeatStage::Dealt ? NextPlayer(uint16_t(s.Dealer)) : s.Active;
        SetStatus("Waiting for player " + s.NameOf(chooser) + " choice...");
        if (s.Step == TStep::Choose) SetStatus("Your choice");
        break;
    }
    case TSeatStage::Taken:
        ShowTaken(s);
        // The last chooser took: the status names the taker's choice.
        SetStatus(s.Active == me ? QString("Your choice")
                                 : "Waiting for player " + s.NameOf(s.Active) + " choice...");
        break;
    case TSeatStage::Turn: {
        if (!FTakenShown) ShowTaken(s);
        SetStatus("Waiting for " + s.NameOf(s.Active) + " turn...");
        if (s.Active == me) SetStatus("Your turn");
        ShowTrick(s);
        // The points of this player's side; the defenders' change only with a
        // trick, so showing them here changes nothing a window that heard the
        // trick shows.
        SetAutoSizedText(Label8, QString::number(me == s.Taker ? s.TakerPoints : s.DefenderPoints));
        for (QLabel* label : PlayerLabels)
            if (label) SetTransparent(label, true);
        break;
    }
    case TSeatStage::TrickDone:
        if (!FTakenShown) ShowTaken(s);
        ShowTrickDone(s);
        break;
    case TSeatStage::Left:
        // The game is over for every copy that stays; the game component has
        // stopped polling, and this window goes back to the not-joined state.
        ++FGamesLeft;
        ShowNotJoined(s);
        return;
    case TSeatStage::None:
        return;
    }
    ShowCommands(s);
    ShowOnlineControl();
    if (TurnCall) TurnCall->Update(Playing->Step());
}

void TForm1::ShowLastTrickWinner(const TSeatState& s) {
    // At a finished trick the active player is its winner.
    const int player = s.Active;
    if (player < 1 || player > 3) {
        LastTrickLabel->hide();
        return;
    }
    const QString name = player == s.Me ? QString("you") : s.NameOf(player);
    const QFontMetrics metrics(LastTrickLabel->font());
    LastTrickLabel->setText(
        metrics.elidedText("Won by " + name, Qt::ElideRight, LastTrickLabel->width()));
    LastTrickLabel->setToolTip("The last trick was won by " + name);
    LastTrickLabel->show();
}

void TForm1::ShowNewDeal(const TSeatState& s) {
    LastTrickLabel->hide();
    RokaCards->Clear();
    for (TCard* card : {MCard1, MCard2, MCard3, GCard1, GCard2, GCard3})
        card->SetShowDeck(true);
    MCard2->hide();
    SetAutoSizedText(Label6, QString::number(s.Pool));
    SetAutoSizedText(Label8, "0");
    SelectedCard = nullptr;
    FTakenShown = false;
    for (QLabel* label : PlayerLabels)
        if (label) {
            SetFontColor(label, clBlack);
            SetTransparent(label, true);
        }
    SetStatus("Waiting for player " + s.NameOf(s.Dealer) + " dial...");
    DialBtn->show();
    RokaCards->SetOnCardClick(nullptr);
    RokaCards->SetOnCardDblClick(nullptr);
    MCard1->OnClick = nullptr;
    MCard3->OnClick = nullptr;
}

void TForm1::ShowHand(const TSeatState& s) {
    std::vector<uint16_t> codes = s.Hand;
    std::vector<uint16_t> shown;
    for (TCard* card : RokaCards->Cards.Objects)
        if (!card->isHidden()) shown.push_back(CodeOf(card));
    // The taker's exchange with the talon is this player's own selection,
    // kept in its own model until Play.
    const std::vector<uint16_t>& talon = s.Talon;
    const bool exchangeEnded = FExchange.Running() && talon.empty();
    if (talon.empty())
        FExchange.End();
    else if (!FExchange.Holds(codes, talon))
        FExchange.Begin(codes, talon);
    if (FExchange.Running()) codes = FExchange.Hand();
    // The player may reorder the hand by hand; a sorted hand is sorted anew
    // when its cards change, when the exchange with the talon ends and when
    // the setting is turned on.
    std::vector<uint16_t> a = codes, b = shown;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (SortsHand()) SortInGameOrder(codes);
    const bool resort = SortsHand() && (exchangeEnded || FResortHand) && codes != shown;
    FResortHand = false;
    if (a == b && RokaCards->Cards.Count() == int(shown.size()) && !resort) return;
    const TCard* marked = Keys ? Keys->FocusedCard() : nullptr;
    const uint16_t markedCode =
        marked && marked->parentWidget() == RokaCards ? CodeOf(marked) : uint16_t(0);
    SelectedCard = nullptr;
    RokaCards->ShowCodes(codes);
    for (TCard* card : RokaCards->Cards.Objects)
        if (markedCode != 0 && CodeOf(card) == markedCode) Keys->MarkCard(card);
    RokaCards->SetOnCardClick([this](QObject* sender) { RokaCardsCardClick(sender); });
    if (s.Step == TStep::PlayCard)
        RokaCards->SetOnCardDblClick([this](QObject* sender) { RokaCardsCardDblClick(sender); });
}

void TForm1::ShowTalon(const TSeatState& s, bool newDeal) {
    // Until a player takes, the talon lies face down; its faces are the
    // deal's talon, shown to the taker alone once taken. A copy that learns
    // them only when its player takes (at a server) sets them then, once.
    const std::vector<uint16_t>& talon = s.TalonFaces;
    if (talon.size() != 2) return;
    if (!newDeal && s.Phase != TDealPhase::Bidding && FTakenShown) return;
    ShowFace(MCard1, talon[0]);
    ShowFace(MCard3, talon[1]);
}

void TForm1::ShowFace(TCard* card, uint16_t code) {
    TCardValue value;
    TCardSuit suit;
    TCardsPanel::DecodeCard(code, value, suit);
    card->SetValue(value);
    card->SetSuit(suit);
}

void TForm1::ShowTaken(const TSeatState& s) {
    const bool taker = s.Taker == s.Me;
    // The talon can be exchanged with only while the taker has not laid away.
    const bool offerTalon = s.Step == TStep::LayAway;
    FTakenShown = true;
    MCard1->SetShowDeck(!taker);
    MCard3->SetShowDeck(!taker);
    for (int p = 1; p <= 3; ++p)
        if (PlayerLabels[p]) SetFontColor(PlayerLabels[p], p == s.Taker ? clRed : clBlue);
    if (taker && offerTalon) {
        MCard1->OnClick = [this](QObject* sender) { MCard1Click(sender); };
        MCard3->OnClick = MCard1->OnClick;
    }
}

void TForm1::ShowCommands(const TSeatState& s) {
    // The commands follow from the step and from Active, Dealer and Taker
    // alone, so a window that missed an action offers what is due all the same.
    const TStep step = s.Step;
    const bool bidding = s.Stage != TSeatStage::NewDeal;
    const bool taken = s.Stage == TSeatStage::Taken || s.Stage == TSeatStage::Turn ||
                       s.Stage == TSeatStage::TrickDone;
    DialBtn->setEnabled(step == TStep::Dial);
    for (QToolButton* button : {TakeBtn, PassBtn, SoloBtn}) {
        button->setVisible(bidding);
        button->setEnabled(step == TStep::Choose);
    }
    PlayBtn->setVisible(taken);
    PlayBtn->setEnabled(step == TStep::LayAway);
    OkBtn->setVisible(step == TStep::Confirm);
    // Play has been pressed once play runs: the talon place no longer exchanges.
    if (s.Stage == TSeatStage::Turn || s.Stage == TSeatStage::TrickDone) {
        MCard1->OnClick = nullptr;
        MCard3->OnClick = nullptr;
    }
    if (step == TStep::PlayCard)
        RokaCards->SetOnCardDblClick([this](QObject* sender) { RokaCardsCardDblClick(sender); });
    else
        RokaCards->SetOnCardDblClick(nullptr);
}

void TForm1::ShowNotJoined(const TSeatState& s) {
    // The leaver is the active player, as its label named it.
    QString leaver;
    if (s.Active >= 1 && s.Active <= 3 && PlayerLabels[s.Active])
        leaver = NameShown(PlayerLabels[s.Active]);

    RokaCards->SetOnCardClick(nullptr);
    RokaCards->SetOnCardDblClick(nullptr);
    RokaCards->Clear();
    SelectedCard = nullptr;
    MCard1->OnClick = nullptr;
    MCard3->OnClick = nullptr;
    for (TCard* card : {MCard1, MCard2, MCard3, GCard1, GCard2, GCard3})
        card->SetShowDeck(true);
    MCard2->hide();
    LastTrickLabel->hide();
    for (QToolButton* button : {DialBtn, TakeBtn, PassBtn, SoloBtn, PlayBtn, OkBtn})
        button->hide();
    QLabel* const names[] = {Label1, Label2, Label3};
    for (int i = 0; i < 3; ++i) {
        QLabel* label = names[i];
        SetNameLabel(label, QString("PLAYER%1").arg(i + 1));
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
    if (TurnCall) TurnCall->Update(TStep::None);
    FStatusBeforeOutage.reset();
    SetStatus(leaver.isEmpty() ? QString("A player has left the game")
                               : "Player " + leaver + " has left the game");
    SpeedButton1->setEnabled(true);
    SpeedButton1->show();
    PaintBox1->update();
    ShowOnlineControl();
}
