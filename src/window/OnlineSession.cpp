/*
 * Connects a window to a table on a game server and keeps what is needed to return to it. The
 * dialog's handlers turn typed text into an address and hand it to Play, which picks a token and a
 * name, creates the seat, hooks it with Listen and then opens the connection. From there events
 * arrive through the seat's hooks and go on as signals. Seat is the shared state: the hooks
 * compare their own seat with it, and Close and End clear it. Close keeps the token for a later
 * return, while End forgets it. The settings file carries the address, name, tokens and holding
 * process between runs.
 */
#include "window/OnlineSession.h"

#include "online/OnlineSeat.h"
#include "platform/ErrorReport.h"
#include "platform/Exceptions.h"
#include "window/AccountPanel.h"
#include "window/GamesWindow.h"
#include "window/LocalServer.h"
#include "window/OnlineDialog.h"
#include "window/OpenTablesBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace {

// Host, port and code together name the seat, so two servers on one host keep separate tokens.
// Host h, port 4000 and code ABCD give "seats/h%3A4000%3AABCD". Readers, writers and removers must
// all build the key here, or a saved token is not found again.
QString SeatKey(const QUrl& server, const QString& code) {
    // One key per server and table; QSettings reads '/' as a group.
    return "seats/" + QString(QUrl::toPercentEncoding(
                          QString("%1:%2:%3").arg(server.host()).arg(server.port()).arg(code)));
}

// Turns an address that does not parse into an exception carrying the parser's text, so the caller
// stops before it connects. Code that must tolerate unfinished typing calls ParseServerAddress
// itself.
QUrl ServerOf(const QString& text) {
    QUrl server;
    QString error;
    if (!ParseServerAddress(text, server, error)) throw Exception(error);
    return server;
}

} // namespace

// The session is a child of the window and goes with it. It keeps only a reference to the score
// sheet, which must outlive it. SettingsFile may be replaced after construction, because the
// methods open it anew when they need it.
TOnlineSession::TOnlineSession(QWidget* window, TScoreSheet& sheet)
    : QObject(window), Window(window), Sheet(sheet) {
    SettingsFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath("voru/online.ini");
}

// Close may have run before: it then finds no seat and no local server, and does nothing.
TOnlineSession::~TOnlineSession() {
    Close();
}

void TOnlineSession::Close() {
    // A window closed at a server's table keeps its seat there for the
    // server's grace: opened again, it takes the seat back with its token.
    // The seat object stays until the session goes; nothing of its
    // connection reaches the window any more.
    if (Seat) {
        // ReleaseSeat reads the table and server through Seat, so it must run before the pointer
        // is cleared.
        ReleaseSeat();
        Seat->Connection->CloseKeepingSeat();
        Seat = nullptr;
    }
    // The server for the local network stops with the window.
    delete LocalServer;
    // Cleared so that a second Close deletes nothing twice and HostServer can start a server
    // again.
    LocalServer = nullptr;
}

void TOnlineSession::ShowDialog() {
    if (!Dialog) {
        // The dialog deletes itself when closed, and the QPointer then turns null. The next call
        // therefore builds a new one from the saved settings, while a dialog still open is only
        // brought forward.
        Dialog = new TOnlineDialog(Window);
        Dialog->setAttribute(Qt::WA_DeleteOnClose);
        QSettings settings(SettingsFile, QSettings::IniFormat);
        Dialog->ServerEdit->setText(settings.value("server").toString());
        Dialog->JoinEdit->setText(settings.value("table").toString());
        if (LocalServer) Dialog->ShowHosting(settings.value("server").toString());
        auto* account =
            new TAccountPanel(SettingsFile, [d = Dialog.data()] { return d->ServerEdit->text(); });
        Dialog->AddPanel(account);
        connect(Dialog->ServerEdit, &QLineEdit::textChanged, account, &TAccountPanel::Refresh);
        account->Refresh();
        Dialog->OnNewTable = [this](const QString& text) {
            const QUrl server = ServerOf(text);
            QJsonObject options = Dialog->OpenTables->TableOptions();
            options["watchers"] = Dialog->WatchersBox->isChecked();
            // An empty code asks for a new table. The watchers choice belongs to the dialog, so it
            // is added to the options that the open tables box supplies.
            Play({server, QString()}, QJsonObject(), options);
        };
        Dialog->OnPlayNow = [this](const QString& text, const QJsonObject& fields) {
            Play({ServerOf(text), QString()}, fields);
        };
        // The open tables of the server typed, live.
        Dialog->OnServerTyped = [this](const QString& text) {
            QUrl server;
            QString error;
            // The text may be half typed. One that does not parse is passed over without a
            // message, and the list stays with the server it followed before.
            if (ParseServerAddress(text, server, error)) Dialog->OpenTables->Follow(server);
        };
        // The remembered address was put into the edit before this handler existed, so the handler
        // is called once by hand to list that server's tables.
        Dialog->OnServerTyped(Dialog->ServerEdit->text());
        Dialog->OnJoin = [this](const QString& serverText, const QString& input) {
            // A pasted link names its server itself.
            const QUrl server = input.contains("://") ? QUrl() : ServerOf(serverText);
            TTableAddress address;
            QString error;
            if (!ParseTableInput(input, server, address, error)) throw Exception(error);
            Play(address);
        };
        Dialog->OnGames = [this](const QString& text) {
            auto* games = new TGamesWindow(ServerOf(text), SettingsFile, Window);
            games->setAttribute(Qt::WA_DeleteOnClose);
            games->show();
        };
        Dialog->OnHost = [this] {
            QString error;
            const QUrl url = HostServer(error);
            if (url.isEmpty()) throw Exception(error);
            Dialog->ShowHosting(ServerAddressText(url));
        };
    }
    Dialog->show();
    Dialog->raise();
    Dialog->activateWindow();
}

// Returns the token only if no other running process holds the seat. A holder of 0 means no entry,
// and this process's own id does not block. With holder 4321, the seat counts as taken only while
// /proc/4321 exists, so an entry left behind by a process that ended does not lock the seat.
QString TOnlineSession::SavedToken(const QUrl& server, const QString& code) const {
    QSettings settings(SettingsFile, QSettings::IniFormat);
    // A seat that another window of this machine plays now is not taken from
    // it: this window joins anew (three windows of one person, say).
    const qint64 holder = settings.value(SeatKey(server, code) + "-window").toLongLong();
    if (holder != 0 && holder != QCoreApplication::applicationPid() &&
        QFileInfo::exists(QString("/proc/%1").arg(holder)))
        return QString();
    return settings.value(SeatKey(server, code)).toString();
}

// Removes only the holder's entry. The token stays, so this or another window can take the seat
// back later. Without a seat or a table code there is no entry to remove.
void TOnlineSession::ReleaseSeat() {
    if (!Seat || Seat->Connection->Table().isEmpty()) return;
    QSettings settings(SettingsFile, QSettings::IniFormat);
    settings.remove(SeatKey(Seat->Connection->Server(), Seat->Connection->Table()) + "-window");
}

void TOnlineSession::SaveSeat(const QString& code, const QString& token) {
    // A token is the seat: nobody else on this machine reads it. The file is
    // the user's alone before the token goes in (a rewrite keeps that).
    QDir().mkpath(QFileInfo(SettingsFile).path());
    // Creates an empty file first, because permissions can only be set on a file that exists. The
    // token is written after they are narrowed.
    if (QFile file(SettingsFile); !file.exists()) file.open(QIODevice::WriteOnly);
    QFile::setPermissions(SettingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QSettings settings(SettingsFile, QSettings::IniFormat);
    const QUrl server = Seat->Connection->Server();
    settings.setValue("server", ServerAddressText(server));
    settings.setValue("table", code);
    settings.setValue(SeatKey(server, code), token);
    settings.setValue(SeatKey(server, code) + "-window", QCoreApplication::applicationPid());
    // Writes the values out now, so that the permissions set next apply to the file that holds the
    // token.
    settings.sync();
    QFile::setPermissions(SettingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Everything that can refuse or cancel comes before the seat is created, so a throw or a cancelled
// name leaves Seat null and the window free to try again.
void TOnlineSession::Play(const TTableAddress& address, const QJsonObject& playNow,
                          const QJsonObject& tableOptions) {
    if (Seat) throw Exception(PlaysAlreadyText);
    if (WhyNotPlay)
        if (const QString why = WhyNotPlay(); !why.isEmpty()) throw Exception(why);
    // A new table or Play now has no code and hence no token to look up. An empty token also makes
    // Started announce a new seat.
    const QString token =
        address.Code.isEmpty() ? QString() : SavedToken(address.Server, address.Code);
    QSettings settings(SettingsFile, QSettings::IniFormat);
    QString name = settings.value("name").toString();
    // Logged in at this server, the seat goes by the account's name.
    QString accountName;
    const QString session = TAccountPanel::SessionFor(SettingsFile, address.Server, &accountName);
    if (!session.isEmpty()) name = accountName;
    // A seat kept for this machine is taken back under its own name.
    if (session.isEmpty() && (token.isEmpty() || name.isEmpty())) {
        // The name is asked for unless an account supplies it, or a kept token and a saved name
        // are both there. A missing AskName counts as cancelled.
        if (!AskName || !AskName(name)) return;
    }
    // Only a guest's name is saved; an account's name must not replace it for later games as a
    // guest.
    if (session.isEmpty()) settings.setValue("name", name.left(255));
    settings.sync();

    Seat = new TOnlineSeat(Sheet, this);
    TOnlineSeat* seat = Seat;
    // The hooks and the login are in place, and the window knows the seat, before Open runs, so an
    // early event finds its listener.
    Listen(seat, session, address.Server);
    emit Started(seat, token.isEmpty());
    if (Dialog) Dialog->ShowMessage(QString("Connecting to %1...").arg(address.Server.toString()));
    emit Status(QString("Connecting to %1...").arg(address.Server.host()));
    seat->Connection->SetTableOptions(tableOptions);
    seat->Connection->SetPlayNow(playNow);
    seat->Connection->Open(address.Server, name.left(255), address.Code, token, true);
}

void TOnlineSession::Listen(TOnlineSeat* seat, const QString& session, const QUrl& server) {
    // Every hook asks first whether the seat is still the one played: a seat
    // that ended may still hear its connection before it goes.
    seat->OnStep = [this, seat](TSeatStage stage, bool newDeal) {
        if (seat != Seat) return;
        emit Step(stage, newDeal);
        // Asked again because a receiver of Step may have ended the seat already. The empty reason
        // tells Ended that nothing failed.
        if (stage == TSeatStage::Left && seat == Seat) End(QString());
    };
    seat->OnScored = [this, seat] {
        if (seat == Seat) emit Scored();
    };
    seat->OnPlayers = [this, seat] {
        if (seat == Seat) emit PlayersChanged();
    };
    seat->Connection->OnFrame = [this, seat](const QByteArray& frame) {
        if (seat == Seat) emit Frame(frame);
    };
    seat->Connection->OnTableCreated = [this, seat](const QString& code, const QString& link) {
        if (Dialog)
            Dialog->ShowTable(code, link, BrowserTableLink(seat->Connection->Server(), code));
    };
    seat->Connection->OnSeated = [this, seat](const QString& code, int, const QString& token) {
        if (seat != Seat) return;
        // The token is stored before the seat is announced, so it is already on disk when
        // receivers of Seated act.
        SaveSeat(code, token);
        emit Seated(code);
        if (Dialog) {
            const QUrl at = seat->Connection->Server();
            Dialog->ShowTable(code, TableLink(at, code), BrowserTableLink(at, code));
            Dialog->ShowMessage(QString("You sit at table %1.").arg(code));
        }
    };
    seat->Connection->OnClockPlayed = [this, seat](int player, const QString& request) {
        if (seat == Seat) emit ClockPlayed(player, request);
    };
    seat->Connection->OnConnectionLost = [this, seat](bool lost) {
        if (seat != Seat) return;
        // A lost connection does not end the seat: Seat and its token stay while the connection
        // tries again. Once it is back, the table is redrawn, since the window may show an old
        // state.
        if (lost) {
            emit ConnectionLost(seat->Connection->ServerRestarting()
                                    ? QString(ServerRestartingText)
                                    : QString("Connection lost; reconnecting..."));
            return;
        }
        emit ConnectionBack();
        seat->RedrawWithNextState();
    };
    seat->Connection->OnRefused = [this, seat](const QString& request, const QString& reason) {
        if (seat != Seat) return;
        // A refused talk line changed nothing on the table, so it goes to the talk alone, without
        // a redraw or a status line.
        if (request == "say") {
            emit TalkRefused(reason);
            return;
        }
        seat->NoteRefusal(request);
        // The window had already shown the move; it draws the table as it is.
        Guarded([seat] { seat->Redraw(); });
        emit Status(RefusalText(request, reason, seat->Connection->Table()));
    };
    seat->Connection->OnFailed = [this, seat](const QString& reason) {
        if (seat != Seat) return;
        // End clears Seat first, so the window is already free when the failure is shown. The seat
        // itself still exists here, as End only schedules its deletion.
        End(reason);
        if (Dialog) Dialog->ShowMessage(reason);
        ReportError(reason);
    };
    if (!session.isEmpty()) {
        seat->Connection->SetLogin({{"type", "logInSession"}, {"session", session}});
        // The server is captured by value, because the answer comes long after Listen has
        // returned. Forgetting the refused session keeps the next Play from offering it again.
        seat->Connection->OnLoginRefused = [this, server](const QString& why) {
            TAccountPanel::ForgetSession(SettingsFile, server);
            emit Status("Not logged in (" + why + "); you play as a guest.");
        };
    }
    seat->Connection->OnSeatComing = [this, seat](const QString& code, int) {
        if (seat != Seat) return;
        const QString text = QString("Every seat at table %1 is taken: you take a computer's "
                                     "seat when the deal in play is over.")
                                 .arg(code);
        emit Status(text);
        if (Dialog) Dialog->ShowMessage(text);
    };
}

// Without a seat the message is dropped silently.
void TOnlineSession::Send(const QJsonObject& message) {
    if (Seat) Seat->Connection->Send(message);
}

void TOnlineSession::End(const QString& why) {
    if (!Seat) return;
    TOnlineSeat* seat = Seat;
    // Cleared before Leave, so that hooks fired while leaving see a seat no longer played and
    // cannot enter End again. A second call returns at the top.
    Seat = nullptr;
    // The seat is over: its token no longer opens anything.
    if (seat->Connection->Table().size() > 0) {
        QSettings settings(SettingsFile, QSettings::IniFormat);
        const QString key = SeatKey(seat->Connection->Server(), seat->Connection->Table());
        settings.remove(key);
        settings.remove(key + "-window");
    }
    seat->Connection->Leave();
    // End can run inside a hook of this very seat, so deleting it at once would destroy the code
    // being executed. It goes when control is back in the event loop.
    seat->deleteLater();
    emit Ended(why);
}

// Allows one local server per session. LocalServer is set only after Start gave an address, so a
// failed start leaves the way open for another try. The address is saved as the remembered server,
// and the dialog offers it when it is next built.
QUrl TOnlineSession::HostServer(QString& error, const QString& listen) {
    if (LocalServer) {
        error = "A server runs on this machine already.";
        return {};
    }
    auto* server = new TLocalServer(this);
    const QUrl url = server->Start(listen, error);
    if (url.isEmpty()) {
        delete server;
        return {};
    }
    LocalServer = server;
    QSettings settings(SettingsFile, QSettings::IniFormat);
    settings.setValue("server", ServerAddressText(url));
    return url;
}
