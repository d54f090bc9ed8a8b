// The window at a table of a game server. The session (OnlineSession.h)
// goes to the table and hands the window its seat, whose steps ShowStep draws
// as it draws the file's; what the window draws of the network's own is here:
// a lost connection said in the status line, the away seats in the name
// labels, the table's talk and the moves of its clock.

#include "window/Voru01.h"

#include "online/OnlineSeat.h"
#include "platform/ErrorReport.h"
#include "window/ClockNote.h"
#include "window/OnlineSession.h"
#include "window/TableNotes.h"
#include "window/TalkPanel.h"
#include "window/Voru01Keys.h"

#include <QShortcut>
#include <QTimer>
#include <utility>

namespace {
constexpr int AwayTickMs = 1000;
} // namespace

void TForm1::SetUpOnline() {
    Session->AskName = [this](QString& name) { return AskName(name); };
    Session->WhyNotPlay = [this] {
        return FileSeat.Joined() ? QString(TOnlineSession::PlaysAlreadyText) : FCardSetFault;
    };
    // What the session tells is drawn here.
    connect(Session, &TOnlineSession::Started, this, &TForm1::ShowOnlineStarted);
    connect(Session, &TOnlineSession::Step, this, &TForm1::ShowOnlineStep);
    connect(Session, &TOnlineSession::Scored, this, [this] { Guarded([this] { ShowScored(); }); });
    connect(Session, &TOnlineSession::PlayersChanged, this,
            [this] { Guarded([this] { ShowPlayerLabels(); }); });
    connect(Session, &TOnlineSession::Seated, this, &TForm1::ShowSeated);
    connect(Session, &TOnlineSession::Status, this, &TForm1::SetStatus);
    connect(Session, &TOnlineSession::ConnectionLost, this, [this](const QString& text) {
        if (!FStatusBeforeLoss) FStatusBeforeLoss = FStatusText;
        SetStatus(text);
    });
    connect(Session, &TOnlineSession::ConnectionBack, this, [this] {
        if (FStatusBeforeLoss) SetStatus(*FStatusBeforeLoss);
        FStatusBeforeLoss.reset();
    });
    connect(Session, &TOnlineSession::ClockPlayed, this,
            [this](int player, const QString& request) {
                if (!ClockNote) ClockNote = new TClockNote(this);
                ClockNote->Show(player, Playing->Me(), Playing->NameOf(player), request);
            });
    connect(Session, &TOnlineSession::Frame, this,
            [this](const QByteArray& frame) { Guarded([&] { Talk->TakeFrame(frame); }); });
    connect(Session, &TOnlineSession::TalkRefused, this,
            [this](const QString& reason) { Talk->Refused(reason); });
    connect(Session, &TOnlineSession::Ended, this, &TForm1::ShowOnlineEnded);
    // In the strip's free place after the computer's level, shown while no
    // game runs, as the dialog leads to one.
    OnlineBtn = new QToolButton(CardsPanel3);
    OnlineBtn->setObjectName("OnlineBtn");
    OnlineBtn->setText("Online");
    OnlineBtn->setAutoRaise(true);
    OnlineBtn->setFocusPolicy(Qt::NoFocus);
    OnlineBtn->setFont(SpeedButton1->font());
    OnlineBtn->setToolTip("Play at a game server: a new table, or join one (O)");
    OnlineBtn->setGeometry(212, 207, 50, 25);
    connect(OnlineBtn, &QToolButton::clicked, this, &TForm1::ShowOnlineDialog);
    Keys->OnOnline = [this] {
        if (OnlineBtn->isVisible() && OnlineBtn->isEnabled()) ShowOnlineDialog();
    };
    FAwayTimer = new QTimer(this);
    FAwayTimer->setInterval(AwayTickMs);
    connect(FAwayTimer, &QTimer::timeout, this,
            [this] { Guarded([this] { ShowPlayerLabels(); }); });
    ShowOnlineControl();
}

void TForm1::ShowOnlineControl() {
    if (!OnlineBtn) return;
    // The deal's buttons take the strip while a game runs, and a window
    // seated at a server table (waiting for its first deal too) plays there.
    OnlineBtn->setVisible(DialBtn->isHidden() && !FileSeat.Joined() && Playing == &FileSeat);
}

void TForm1::ShowOnlineDialog() {
    Guarded([this] { Session->ShowDialog(); });
}

void TForm1::PlayOnline(const TTableAddress& address, const QJsonObject& playNow,
                        const QJsonObject& tableOptions) {
    Session->Play(address, playNow, tableOptions);
}

QUrl TForm1::HostServer(QString& error, const QString& listen) {
    return Session->HostServer(error, listen);
}

void TForm1::ShowOnlineStarted(TPlayedSeat* seat, bool newSeat) {
    // --computers: a window that sits down at a table of its own fills it.
    FComputersDue = newSeat;
    Playing = seat;
    LastDeal = TScoredDeal();
    PaintBox1->update();
    SpeedButton1->setEnabled(false);
    if (!Talk) {
        Talk = new TTalkPanel(this);
        // T takes a deal; M (a message) shows the talk and hides it.
        auto* toggle = new QShortcut(QKeySequence(Qt::Key_M), this);
        connect(toggle, &QShortcut::activated, this, [this] {
            if (Online) Talk->setVisible(!Talk->isVisible());
        });
    }
    Talk->Clear();
    Talk->Send = [this](const QJsonObject& message) { Session->Send(message); };
    ShowOnlineControl();
}

void TForm1::ShowOnlineStep(TSeatStage stage, bool newDeal) {
    if (stage == TSeatStage::Left) {
        // The leaver's name, plain, for the status line.
        FAwayTimer->stop();
        for (int p = 1; p <= 3; ++p)
            if (PlayerLabels[p]) SetNameLabel(PlayerLabels[p], Playing->NameOf(p));
    }
    Guarded([&] { ShowStep(stage, newDeal); });
    if (stage == TSeatStage::Joined && std::exchange(FComputersDue, false))
        Guarded([this] { AddComputersOnJoin(); });
    if (stage == TSeatStage::Joined)
        Guarded([this] {
            ShowPlayerLabels();
            if (Online)
                setWindowTitle(
                    QString("VORU %1 at %2")
                        .arg(Playing->NameOf(Playing->Me()), Online->Connection->Table()));
        });
    ShowComputerControl();
    Guarded([&] { ShowTableNotes(stage); });
    ShowOnlineControl();
}

void TForm1::ShowSeated(const QString& code) {
    setWindowTitle(QString("VORU %1 at %2").arg(Playing->NameOf(Playing->Me()), code));
    Talk->ShowOnce(this);
    if (Playing->Step() == TStep::None && FStatusText.startsWith("Connecting"))
        SetStatus("Waiting for all player...");
    ShowComputerControl();
}

void TForm1::ShowOnlineEnded(const QString& why) {
    Talk->Send = nullptr;
    Talk->hide();
    FAwayTimer->stop();
    FStatusBeforeLoss.reset();
    // The line no longer speaks of the table's away seats.
    SetStatus(FStatusText);
    if (!why.isEmpty()) {
        ShowNotJoined(Playing->SeatState());
        SetStatus(why);
    }
    Playing = &FileSeat;
    SpeedButton1->setEnabled(true);
    setWindowTitle("VORU");
    ShowComputerControl();
    ShowOnlineControl();
}

QString TForm1::PlayerLabelText(int player) const {
    const QString name = Playing->NameOf(player);
    if (!Online || !Online->State().Players[std::size_t(player)].Away) return name;
    return name + " (away)";
}

QString TForm1::AwayNote() const {
    // While this window's own connection is lost, what it knew of the others is old.
    if (!Online || Online->Connection->Reconnecting()) return QString();
    QString note;
    for (int p = 1; p <= 3; ++p) {
        if (!Online->State().Players[std::size_t(p)].Away) continue;
        const int left = Online->AwaySecondsLeft(p);
        note += left < 0 ? QString(" - %1 is away").arg(Online->NameOf(p))
                         : QString(" - %1 is away; the seat is kept %2 s more")
                               .arg(Online->NameOf(p))
                               .arg(left);
    }
    return note;
}

void TForm1::ShowPlayerLabels() {
    if (!Online) return;
    bool away = false;
    for (int p = 1; p <= 3; ++p) {
        if (!PlayerLabels[p]) continue;
        SetNameLabel(PlayerLabels[p], PlayerLabelText(p));
        away = away || Online->State().Players[std::size_t(p)].Away;
    }
    SetStatus(FStatusText);
    if (away && !FAwayTimer->isActive()) FAwayTimer->start();
    if (!away) FAwayTimer->stop();
}

void TForm1::ShowScored() {
    KeepScoredDeal();
    PaintBox1->update();
}
