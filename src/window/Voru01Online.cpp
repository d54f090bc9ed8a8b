// The window at a table of a game server. The online seat tells each step of
// the table, so ShowStep draws its state as it draws the file's;
// what is the network's own is here: the dialog that takes the window to a
// table, the seat's token kept for a window opened again, a lost connection
// said in the status line, the away seats in the name labels, and a server
// started for players of this machine's network.

#include "window/Voru01.h"

#include "online/OnlineSeat.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "window/AccountPanel.h"
#include "window/ClockNote.h"
#include "window/GamesWindow.h"
#include "window/LocalServer.h"
#include "window/OnlineDialog.h"
#include "window/OpenTablesBox.h"
#include "window/TableNotes.h"
#include "window/TalkPanel.h"
#include "window/Voru01Keys.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

namespace {
constexpr int AwayTickMs = 1000;

QString SeatKey(const QUrl& server, const QString& code) {
    // One key per server and table; QSettings reads '/' as a group.
    return "seats/" + QString(QUrl::toPercentEncoding(
                          QString("%1:%2:%3").arg(server.host()).arg(server.port()).arg(code)));
}
} // namespace

void TForm1::SetUpOnline() {
    if (OnlineSettingsFile.isEmpty())
        OnlineSettingsFile =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                .filePath("voru/online.ini");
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
    // The deal's buttons take the strip while a game runs.
    OnlineBtn->setVisible(DialBtn->isHidden() && !FileSeat.Joined());
}

void TForm1::ShowOnlineDialog() {
    Guarded([this] {
        if (!OnlineDialog) {
            OnlineDialog = new TOnlineDialog(this);
            OnlineDialog->setAttribute(Qt::WA_DeleteOnClose);
            QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
            OnlineDialog->ServerEdit->setText(settings.value("server").toString());
            OnlineDialog->JoinEdit->setText(settings.value("table").toString());
            if (FLocalServer) OnlineDialog->ShowHosting(settings.value("server").toString());
            auto* account = new TAccountPanel(
                OnlineSettingsFile, [d = OnlineDialog.data()] { return d->ServerEdit->text(); });
            OnlineDialog->AddPanel(account);
            connect(OnlineDialog->ServerEdit, &QLineEdit::textChanged, account,
                    &TAccountPanel::Refresh);
            account->Refresh();
            OnlineDialog->OnNewTable = [this](const QString& text) {
                QUrl server;
                QString error;
                if (!ParseServerAddress(text, server, error)) throw Exception(error);
                QJsonObject options = OnlineDialog->OpenTables->TableOptions();
                options["watchers"] = OnlineDialog->WatchersBox->isChecked();
                PlayOnline({server, QString()}, QJsonObject(), options);
            };
            OnlineDialog->OnPlayNow = [this](const QString& text, const QJsonObject& fields) {
                QUrl server;
                QString error;
                if (!ParseServerAddress(text, server, error)) throw Exception(error);
                PlayOnline({server, QString()}, fields);
            };
            // The open tables of the server typed, live.
            OnlineDialog->OnServerTyped = [this](const QString& text) {
                QUrl server;
                QString error;
                if (ParseServerAddress(text, server, error))
                    OnlineDialog->OpenTables->Follow(server);
            };
            OnlineDialog->OnServerTyped(OnlineDialog->ServerEdit->text());
            OnlineDialog->OnJoin = [this](const QString& serverText, const QString& input) {
                QUrl server;
                QString error;
                if (!input.contains("://") && !ParseServerAddress(serverText, server, error))
                    throw Exception(error);
                TTableAddress address;
                if (!ParseTableInput(input, server, address, error)) throw Exception(error);
                PlayOnline(address);
            };
            OnlineDialog->OnGames = [this](const QString& text) {
                QUrl server;
                QString error;
                if (!ParseServerAddress(text, server, error)) throw Exception(error);
                auto* games = new TGamesWindow(server, OnlineSettingsFile, this);
                games->setAttribute(Qt::WA_DeleteOnClose);
                games->show();
            };
            OnlineDialog->OnHost = [this] {
                QString error;
                const QUrl url = HostServer(error);
                if (url.isEmpty()) throw Exception(error);
                OnlineDialog->ShowHosting(ServerAddressText(url));
            };
        }
        OnlineDialog->show();
        OnlineDialog->raise();
        OnlineDialog->activateWindow();
    });
}

QString TForm1::SavedToken(const QUrl& server, const QString& code) const {
    QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
    // A seat that another window of this machine plays now is not taken from
    // it: this window joins anew (three windows of one person, say).
    const qint64 holder = settings.value(SeatKey(server, code) + "-window").toLongLong();
    if (holder != 0 && holder != QCoreApplication::applicationPid() &&
        QFileInfo::exists(QString("/proc/%1").arg(holder)))
        return QString();
    return settings.value(SeatKey(server, code)).toString();
}

void TForm1::ReleaseSeat() {
    if (!Online || Online->Connection->Table().isEmpty()) return;
    QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
    settings.remove(SeatKey(Online->Connection->Server(), Online->Connection->Table()) + "-window");
}

void TForm1::SaveSeat(const QString& code, const QString& token) {
    // A token is the seat: nobody else on this machine reads it. The file is
    // the user's alone before the token goes in (a rewrite keeps that).
    QDir().mkpath(QFileInfo(OnlineSettingsFile).path());
    if (QFile file(OnlineSettingsFile); !file.exists()) file.open(QIODevice::WriteOnly);
    QFile::setPermissions(OnlineSettingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
    const QUrl server = Online->Connection->Server();
    settings.setValue("server", ServerAddressText(server));
    settings.setValue("table", code);
    settings.setValue(SeatKey(server, code), token);
    settings.setValue(SeatKey(server, code) + "-window", QCoreApplication::applicationPid());
    settings.sync();
    QFile::setPermissions(OnlineSettingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TForm1::PlayOnline(const TTableAddress& address, const QJsonObject& playNow,
                        const QJsonObject& tableOptions) {
    if (Online || FileSeat.Joined())
        throw Exception("This window plays a game already: close it and open a new window to "
                        "play at another table");
    if (!FCardSetFault.isEmpty()) throw Exception(FCardSetFault);
    const QString token =
        address.Code.isEmpty() ? QString() : SavedToken(address.Server, address.Code);
    QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
    QString name = settings.value("name").toString();
    // Logged in at this server, the seat goes by the account's name.
    QString accountName;
    const QString session =
        TAccountPanel::SessionFor(OnlineSettingsFile, address.Server, &accountName);
    if (!session.isEmpty()) name = accountName;
    // A seat kept for this machine is taken back under its own name.
    if (session.isEmpty() && (token.isEmpty() || name.isEmpty())) {
        if (!AskName(name)) return;
    }
    if (session.isEmpty()) settings.setValue("name", name.left(255));
    settings.sync();

    Online = new TOnlineSeat(Sheet, this);
    FComputersDue = token.isEmpty();
    Playing = Online;
    LastDeal = TScoredDeal();
    PaintBox1->update();
    SpeedButton1->setEnabled(false);
    if (OnlineDialog)
        OnlineDialog->ShowMessage(QString("Connecting to %1...").arg(address.Server.toString()));
    SetStatus(QString("Connecting to %1...").arg(address.Server.host()));
    TOnlineSeat* seat = Online;
    ConnectTalk(seat);
    seat->OnStep = [this, seat](TSeatStage stage, bool newDeal) {
        if (seat != Online) return;
        if (stage == TSeatStage::Left) {
            // The leaver's name, plain, for the status line.
            FAwayTimer->stop();
            for (int p = 1; p <= 3; ++p)
                if (PlayerLabels[p]) SetNameLabel(PlayerLabels[p], Playing->NameOf(p));
        }
        Guarded([&] { ShowStep(stage, newDeal); });
        // --computers: a window that has just sat down at a table fills it.
        if (stage == TSeatStage::Joined && std::exchange(FComputersDue, false))
            Guarded([this] { AddComputersOnJoin(); });
        if (stage == TSeatStage::Joined)
            Guarded([this, seat] {
                ShowPlayerLabels();
                setWindowTitle(QString("VORU %1 at %2")
                                   .arg(Playing->NameOf(Playing->Me()), seat->Connection->Table()));
            });
        ShowComputerControl();
        Guarded([&] { ShowTableNotes(stage); });
        ShowOnlineControl();
        if (stage == TSeatStage::Left) EndOnline(QString());
    };
    seat->OnScored = [this] { Guarded([this] { ShowScored(); }); };
    seat->OnPlayers = [this] { Guarded([this] { ShowPlayerLabels(); }); };
    seat->Connection->OnTableCreated = [this, seat](const QString& code, const QString& link) {
        if (OnlineDialog)
            OnlineDialog->ShowTable(code, link, BrowserTableLink(seat->Connection->Server(), code));
    };
    seat->Connection->OnSeated = [this, seat](const QString& code, int, const QString& token) {
        if (seat != Online) return;
        SaveSeat(code, token);
        setWindowTitle(QString("VORU %1 at %2").arg(Playing->NameOf(Playing->Me()), code));
        Talk->ShowOnce(this);
        if (OnlineDialog) {
            const QUrl server = seat->Connection->Server();
            OnlineDialog->ShowTable(code, TableLink(server, code), BrowserTableLink(server, code));
            OnlineDialog->ShowMessage(QString("You sit at table %1.").arg(code));
        }
        if (Playing->Step() == TStep::None && FStatusText.startsWith("Connecting"))
            SetStatus("Waiting for all player...");
        ShowComputerControl();
    };
    seat->Connection->OnClockPlayed = [this, seat](int player, const QString& request) {
        if (seat != Online) return;
        if (!ClockNote) ClockNote = new TClockNote(this);
        ClockNote->Show(player, seat->Me(), seat->NameOf(player), request);
    };
    seat->Connection->OnConnectionLost = [this, seat](bool lost) {
        if (seat != Online) return;
        if (lost) {
            if (!FStatusBeforeLoss) FStatusBeforeLoss = FStatusText;
            SetStatus(seat->Connection->ServerRestarting()
                          ? QString(ServerRestartingText)
                          : QString("Connection lost; reconnecting..."));
            return;
        }
        if (FStatusBeforeLoss) SetStatus(*FStatusBeforeLoss);
        FStatusBeforeLoss.reset();
        seat->RedrawWithNextState();
    };
    seat->Connection->OnRefused = [this, seat](const QString& request, const QString& reason) {
        if (seat != Online) return;
        if (request == "say") return Talk->Refused(reason);
        seat->NoteRefusal(request);
        // The window had already shown the move; it draws the table as it is.
        Guarded([seat] { seat->Redraw(); });
        SetStatus(RefusalText(request, reason, seat->Connection->Table()));
    };
    seat->Connection->OnFailed = [this, seat](const QString& reason) {
        if (seat != Online) return;
        EndOnline(reason);
        if (OnlineDialog) OnlineDialog->ShowMessage(reason);
        ReportError(reason);
    };
    if (!session.isEmpty()) {
        seat->Connection->SetLogin({{"type", "logInSession"}, {"session", session}});
        seat->Connection->OnLoginRefused = [this, server = address.Server](const QString& why) {
            TAccountPanel::ForgetSession(OnlineSettingsFile, server);
            SetStatus("Not logged in (" + why + "); you play as a guest.");
        };
    }
    seat->Connection->OnSeatComing = [this, seat](const QString& code, int) {
        if (seat != Online) return;
        const QString text = QString("Every seat at table %1 is taken: you take a computer's "
                                     "seat when the deal in play is over.")
                                 .arg(code);
        SetStatus(text);
        if (OnlineDialog) OnlineDialog->ShowMessage(text);
    };
    seat->Connection->SetTableOptions(tableOptions);
    seat->Connection->SetPlayNow(playNow);
    seat->Connection->Open(address.Server, name.left(255), address.Code, token, true);
    ShowOnlineControl();
}

void TForm1::EndOnline(const QString& why) {
    if (!Online) return;
    TOnlineSeat* seat = Online;
    Online = nullptr;
    // The seat is over: its token no longer opens anything.
    if (seat->Connection->Table().size() > 0) {
        QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
        const QString key = SeatKey(seat->Connection->Server(), seat->Connection->Table());
        settings.remove(key);
        settings.remove(key + "-window");
    }
    seat->Connection->Leave();
    seat->deleteLater();
    Talk->Send = nullptr;
    Talk->hide();
    FAwayTimer->stop();
    FStatusBeforeLoss.reset();
    // The line no longer speaks of the table's away seats.
    SetStatus(FStatusText);
    if (!why.isEmpty()) {
        ShowNotJoined();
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

QUrl TForm1::HostServer(QString& error, const QString& listen) {
    if (FLocalServer) {
        error = "A server runs on this machine already.";
        return {};
    }
    auto* server = new TLocalServer(this);
    const QUrl url = server->Start(listen, error);
    if (url.isEmpty()) {
        delete server;
        return {};
    }
    FLocalServer = server;
    QSettings settings(OnlineSettingsFile, QSettings::IniFormat);
    settings.setValue("server", ServerAddressText(url));
    return url;
}

void TForm1::ConnectTalk(TOnlineSeat* seat) {
    if (!Talk) {
        Talk = new TTalkPanel(this);
        // T takes a deal; M (a message) shows the talk and hides it.
        auto* toggle = new QShortcut(QKeySequence(Qt::Key_M), this);
        connect(toggle, &QShortcut::activated, this, [this] {
            if (Online) Talk->setVisible(!Talk->isVisible());
        });
    }
    Talk->Clear();
    Talk->Send = [seat](const QJsonObject& message) { seat->Connection->Send(message); };
    seat->Connection->OnFrame = [this, seat](const QByteArray& frame) {
        if (seat == Online) Guarded([&] { Talk->TakeFrame(frame); });
    };
}
