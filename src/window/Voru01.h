#pragma once
// TForm1: the game window. The layout comes from Voru01.ui; this class adds
// the game component Voru1, the reaction to each action it announces, the
// player's commands and the score sheet. Every handler that Qt calls runs its
// body through Guarded, so an error is shown in the error box and the window
// goes on.

#include "ai/Strategy.h"
#include "game/Seat.h"
#include "game/Voru.h"
#include "online/TableLink.h"
#include "platform/Arrays.h"
#include "rules/TalonExchange.h"
#include "ui_Voru01.h"
#include "window/DealReview.h"
#include "window/FileSeat.h"
#include "window/OnlineSession.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class THintSearch;
struct THint;
class QTimer;
class TOnlineDialog;
class TOnlineSeat;
class TTalkPanel;
class TComputerPlayers;
class TTableNotes;
class TTurnCall;
class TClockNote;
class TWindowKeys;

// The controls of the layout keep their given names. What each one is:
//   CardsPanel1              the table (left): the names and the trick
//   Label1, Label2, Label3   the names of the next player (top left), the one
//                            after (top right) and this player (below the
//                            trick); the taker's red, the defenders' blue, a
//                            trick's winner on teal
//   GCard1, GCard2, GCard3   the trick: those three players' cards
//   Label7, Label8           "P" and the card points of this player's side
//   CardsPanel3              the right part: talon, score sheet, button strip
//   MCard1, MCard3           the talon; from the first OK on, with MCard2,
//                            the last trick
//   Label4, Label6           "PULE" and the pool count
//   PaintBox1                the score sheet
//   Bevel1                   the button strip under the right part
//   SpeedButton1             New game (asks the name and joins)
//   DialBtn, TakeBtn, SoloBtn, PassBtn, PlayBtn   the commands of a deal
//   OkBtn                    OK after a trick (on the table, bottom left)
//   RokaCards                this player's hand
//   CardsPanel4, Label5      the status line at the bottom: whose move it is
class TForm1 : public QWidget, public Ui_TForm1 {
    Q_OBJECT
  public:
    // gameDir names the folder of the game file; empty means the folder of the
    // program. cardSetFile names the card set file; empty means "Voru.Ini" in
    // the game folder.
    explicit TForm1(QWidget* parent = nullptr, const QString& gameDir = QString(),
                    const QString& cardSetFile = QString());
    ~TForm1() override;

    // The game component, and what this player's copy knows of the game.
    TVoru* Voru1 = new TVoru(this);
    TSeat Seat{*Voru1, {}};
    // The seat this window plays: the file game's, or the session's at a
    // table of a game server while it plays there.
    TFileSeat FileSeat{*Voru1, Seat, DealGen, Computers};
    TPlayedSeat* Playing = &FileSeat;
    // The way to the tables of game servers (OnlineSession.h), and its seat
    // while this window plays at one.
    TOnlineSession* Session = new TOnlineSession(this, Seat.Sheet);
    TOnlineSeat*& Online = Session->Seat;
    // The table talk of the game server's table, while playing there (TalkPanel.h).
    TTalkPanel* Talk = nullptr;
    // The keyboard's way through the same commands (Voru01Keys.cpp).
    TWindowKeys* Keys = nullptr;

    TArray<QLabel*, 1, 3> PlayerLabels{};
    TArray<TCard*, 1, 3> TrickCards{};
    TCard* SelectedCard = nullptr;
    // The score sheet (its entries are the game's Scores list).
    TScoreSheet& Sheet = Seat.Sheet;
    // The last deal this copy scored, for its review (Voru01Review.cpp): a
    // copy taken at the OK that posted its row, since the seat's journal
    // starts again with the next deal.
    TScoredDeal LastDeal;
    // The review window while it is open.
    QPointer<TDealReview> Review;

    // The computer players this window started, and the control that adds
    // one (Voru01Computers.cpp).
    TComputerPlayers* Computers = nullptr;
    QToolButton* AddComputerBtn = nullptr;
    QComboBox* ComputerLevelBox = nullptr;
    // Computer players added each time this window joins a game.
    int ComputersOnJoin = 0;
    void SetComputerLevel(TLevel level);
    // Seats of the game this window has joined that no player holds or is
    // about to take.
    int SeatsFree() const;

    // The bids, a deal all passed and the last result, beside the cards, and
    // the control that opens the rules (Voru01Learn.cpp).
    TTableNotes* Notes = nullptr;
    QToolButton* RulesBtn = nullptr;
    // Opens the rules window beside the table, or brings it forward.
    void ShowRules();
    // H and the Hint control: the strong computer player's choice for this
    // player's move, in the status line (and a card to play marked).
    void ShowHint();
    QToolButton* HintBtn = nullptr;
    // The hint's search, off this thread; made on the first hint.
    THintSearch* Hints = nullptr;
    // The hint's search is seeded alike every time, so one view gives one hint.
    static constexpr uint64_t HintSeed = 1;

    // Asks the player's name; false when the player cancels. By default the
    // modal input dialog; tests put their own question here. The name comes
    // in as the one to offer (the name this window used last).
    std::function<bool(QString& name)> NameQuery;
    // Asks whether to leave the game running when the window is closed; by
    // default a question box. And what the player is told of a name the
    // file game cuts; by default a message box.
    std::function<bool()> LeaveQuery;
    std::function<void(const QString&)> NameNote;
    // This window plays a game, in the file or at a server's table.
    bool GameRuns() const;
    // The name this window was given last, kept in the window settings.
    QString LastName() const;
    void KeepLastName(const QString& name);
    // A name label shows as much of the name as fits, with "…"; the whole
    // name is its tooltip and NameShown.
    static void SetNameLabel(QLabel* label, const QString& name);
    static QString NameShown(const QLabel* label);

    // The card set file this window reads, and why its card set cannot be
    // dealt (empty when it can).
    QString CardSetFile() const;
    QString CardSetFault() const { return FCardSetFault; }

    // The handler of Voru1's OnAction.
    void Voru1Action(QObject* sender, TAction action);
    // The reaction to a step of the game, wherever it is kept: the window
    // draws its seat's state (stage: the step announced, the state's own or
    // Joined for a player seated); newDeal when the step brought a hand the
    // window had not shown.
    void ShowStep(TSeatStage stage, bool newDeal);

    // Playing at a game server (Voru01Online.cpp). The control in the button
    // strip (and O) opens the session's dialog: the server's address, New
    // table, Join, and a server on this machine for players of the same
    // network. The rest is the session's (OnlineSession.h): the dialog, the
    // commands and the settings file here are its own, by the names the
    // window's callers know.
    QToolButton* OnlineBtn = nullptr;
    QPointer<TOnlineDialog>& OnlineDialog = Session->Dialog;
    void ShowOnlineDialog();
    void PlayOnline(const TTableAddress& address, const QJsonObject& playNow = QJsonObject(),
                    const QJsonObject& tableOptions = QJsonObject());
    QUrl HostServer(QString& error, const QString& listen = QString());
    QString& OnlineSettingsFile = Session->SettingsFile;
    // The line of a name label: the name, and for a seat kept for a lost
    // connection, that it is away (the status line says how long it is kept).
    QString PlayerLabelText(int player) const;

    // The View control and its menu (Voru01View.cpp): the sorted hand.
    // The settings live in WindowSettingsFile (readable by this user);
    // tests name a file of their own.
    QToolButton* ViewBtn = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* SortHandAction = nullptr;
    QString WindowSettingsFile;
    static QString DefaultWindowSettingsFile();
    // Reads the settings of WindowSettingsFile (the window does when made).
    void LoadWindowSettings();
    // The zoom the player chose, in percent (100 to 300), kept in the
    // settings; OnZoom is told of every change (the program's window scales
    // the table by it). Ctrl+plus and Ctrl+minus step through View's zooms.
    int Zoom() const { return FZoom; }
    void SetZoom(int percent);
    void StepZoom(int step);
    std::function<void(int percent)> OnZoom;
    // The window that shows this table scaled (TZoomedWindow), if one does:
    // the keys it receives are the table's.
    QPointer<QWidget> Host;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    // The hand in the game's order: trumps first, then each group by rank.
    bool SortsHand() const;
    // Shows this player's hand as the seat knows it; a hand that holds the
    // same cards, in the order it would be shown in, stays as it is, with the
    // card the player has lifted. The keyboard's mark stays on its card.
    void ShowHand(const TSeatState& s);

    // The call when the game waits for this player while the window is
    // not in front (TurnCall.cpp); its sound is a setting in View.
    TTurnCall* TurnCall = nullptr;
    // A move the table's clock made at a server, said for a while (ClockNote.cpp).
    TClockNote* ClockNote = nullptr;

    // Below the last trick: who won it.
    QLabel* LastTrickLabel = nullptr;
    void ShowLastTrickWinner(const TSeatState& s);

    // The handlers attached at run time to the hand and the talon cards.
    void RokaCardsCardClick(QObject* sender);
    void MCard1Click(QObject* sender);
    void RokaCardsCardDblClick(QObject* sender);

    // Opens the review of the last scored deal, or brings it forward; before
    // a deal has been scored it does nothing.
    void ShowReview();
    // The newest game's row of the score sheet, in PaintBox1's coordinates:
    // a click there opens the review.
    QRect NewestRowRect() const;
    // The light wash behind that row.
    static QColor NewestRowColor();

  public slots:
    void BitBtn1Click();
    void DialBtnClick();
    void TakeBtnClick();
    void PassBtnClick();
    void PlayBtnClick();
    void SoloBtnClick();
    void OkBtnClick();
    void PaintBox1Paint();
    void AddComputerBtnClick();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Shows a hint the search found, in the status line and on the cards.
    void ShowHintOf(const THint& hint);
    void FormCreate();
    void SetUpOnline();
    void ShowPlayerLabels();
    void ShowScored();
    // What the session tells: a seat to play, each step of the table, this
    // window seated, and the table over (back to the file game).
    void ShowOnlineStarted(TPlayedSeat* seat, bool newSeat);
    void ShowOnlineStep(TSeatStage stage, bool newDeal);
    void ShowSeated(const QString& code);
    void ShowOnlineEnded(const QString& why);
    void ShowOnlineControl();
    void SetUpComputers();
    void SetUpLearning();
    void SetUpView();
    // The bids and the notices after each action the window has shown.
    void ShowTableNotes(TSeatStage stage);
    // Shows the add-computer control while it can be used.
    void ShowComputerControl();
    // Starts a computer player for the next free seat; none when none is free.
    void AddComputer(TLevel level);
    void AddComputersOnJoin();
    void FormDestroy();
    void DealCards();
    void PlayHandCard(TCard* card);
    void ShowTrick(const TSeatState& s);
    // The finished trick, its points and the OK button: what a finished trick shows.
    void ShowTrickDone(const TSeatState& s);
    // The table before a game, after a player left: the status names the
    // active player as the one who left.
    void ShowNotJoined(const TSeatState& s);
    // R and a click on the newest row of the score sheet open the review.
    void SetUpReview();
    void KeepScoredDeal();
    // What a new deal shows, apart from the commands.
    void ShowNewDeal(const TSeatState& s);
    // The talon places: backs, faces for the taker, or the talon to exchange.
    void ShowTalon(const TSeatState& s, bool newDeal);
    static void ShowFace(TCard* card, uint16_t code);
    // The taker's colours and the talon as this player may see it.
    void ShowTaken(const TSeatState& s);
    // Shows and enables the commands that the step asks of this player.
    void ShowCommands(const TSeatState& s);

    // Every command of the player tells the table notes first.
    void PlayerActs();
    // The status line at the bottom: its width follows its text.
    void SetStatus(const QString& text);
    bool AskName(QString& name);
    uint16_t CodeOf(const TCard* card) const;

    QString FGameDir;
    QString FCardSetFile;
    QString FCardSetFault;
    // Counts the games this window has seen end by a player leaving, so that a
    // Join that returns after its game has already gone leaves "New game" on.
    int FGamesLeft = 0;
    // The status line as it was when the game file stopped answering.
    std::optional<QString> FStatusBeforeOutage;
    // The deals this window shuffles when its player deals.
    TShuffleGenerator DealGen;
    // The taker's colours and talon are shown for this deal.
    bool FTakenShown = false;
    // The taker's exchange with the talon until Play; when it ends, the next
    // ShowHand sorts the hand again whatever the player did to its order.
    TTalonExchange FExchange;
    bool FResortHand = false;
    int FZoom = 100;
    // The timer that counts an away seat's time down in its label.
    QTimer* FAwayTimer = nullptr;
    // The status line's own text, without the note of away seats.
    QString FStatusText;
    QString AwayNote() const;
    // Computers of --computers are still to be seated at the table joined.
    bool FComputersDue = false;
    // The status line as it was when the connection was lost.
    std::optional<QString> FStatusBeforeLoss;
};

// A label's own font colour and whether it fills its background (its teal).
void SetFontColor(QLabel* label, const QColor& color);
void SetTransparent(QLabel* label, bool transparent);
bool IsTransparent(const QLabel* label);
// The caption of a label whose width follows its text (the pool and the points).
void SetAutoSizedText(QLabel* label, const QString& text);

// Why a card that does not follow the card led is refused; empty when
// every card follows it.
QString FollowReason(uint16_t led);

// The name as the file game's record can hold it: Latin-1 characters alone,
// at most its length; "?" when nothing is left.
QString FileGameName(const QString& name);

// Two cards exchange their faces: value and suit.
void SwapFaces(TCard* a, TCard* b);
