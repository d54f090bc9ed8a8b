/*
 * Runs one account request at a time against a game server and keeps the resulting session on
 * disk. A button's handler calls Ask, which opens a fresh WebSocket, greets the server, logs in
 * with the stored session where the request needs it, and sends the request. A final answer, a
 * lost connection or the timeout leads to Finish, which drops the socket and hands one JSON object
 * to the handler's callback. On success the callback updates the settings file for Asked and calls
 * Refresh to redraw the panel. Socket doubles as the busy flag.
 */
#include "window/AccountPanel.h"

#include "online/TableLink.h"
#include "platform/ErrorReport.h"
#include "server/Protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWebSocket>

namespace {

// Covers the whole request, from opening the socket to the final answer: 15 seconds in all, not
// restarted by messages in between.
constexpr int PatienceMs = 15000;

// Scheme and path take no part in the key. Host "table" with port 8443 gives
// accounts/table%3A8443; a URL without a port has -1 in its place.
QString AccountKey(const QUrl& server) {
    // One key per server; QSettings reads '/' as a group.
    return "accounts/" +
           QString(QUrl::toPercentEncoding(QString("%1:%2").arg(server.host()).arg(server.port())));
}

// These act on an account already logged in, so Ask sends the stored session first. logIn and
// makeAccount carry their own name and password.
bool NeedsLogin(const QString& type) {
    return type == "logOut" || type == "changePassword" || type == "deleteAccount";
}

// The file is the user's alone before a session goes in (a rewrite keeps that).
void MakePrivate(const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    // Created empty so that the permissions are set before there is anything to read. An existing
    // file is not opened, since WriteOnly would truncate it and lose the other settings.
    if (QFile f(file); !f.exists()) f.open(QIODevice::WriteOnly);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString TAccountPanel::SessionFor(const QString& settingsFile, const QUrl& server, QString* name) {
    QSettings settings(settingsFile, QSettings::IniFormat);
    if (name) *name = settings.value(AccountKey(server) + "-name").toString();
    return settings.value(AccountKey(server)).toString();
}

void TAccountPanel::KeepSession(const QString& settingsFile, const QUrl& server,
                                const QString& name, const QString& session) {
    MakePrivate(settingsFile);
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(AccountKey(server), session);
        settings.setValue(AccountKey(server) + "-name", name);
        settings.sync();
    }
    // QSettings may save by replacing the file, so the mode is set again on whatever now stands at
    // the path.
    QFile::setPermissions(settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TAccountPanel::ForgetSession(const QString& settingsFile, const QUrl& server) {
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.remove(AccountKey(server));
    // The name is a sibling key, not a child of the session's key, so removing the first leaves it
    // in place.
    settings.remove(AccountKey(server) + "-name");
}

TAccountPanel::TAccountPanel(QString settingsFile, std::function<QString()> server, QWidget* parent)
    : QGroupBox("Account (optional)", parent), SettingsFile(std::move(settingsFile)),
      Server(std::move(server)) {
    setObjectName("AccountPanel");
    auto* grid = new QGridLayout(this);
    int row = 0;
    StatusLabel = new QLabel;
    StatusLabel->setObjectName("AccountStatus");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    grid->addWidget(StatusLabel, row++, 0, 1, 2);
    const auto field = [&](const QString& label, const char* name, bool secret) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setMaxLength(secret ? MaxPasswordLength : 25);
        if (secret) edit->setEchoMode(QLineEdit::Password);
        auto* caption = new QLabel(label);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        grid->addWidget(edit, row++, 1);
        return std::pair{caption, edit};
    };
    const auto [nameCaption, nameEdit] = field("Account name:", "AccountNameEdit", false);
    const auto [passwordCaption, passwordEdit] = field("Password:", "PasswordEdit", true);
    const auto [newCaption, newEdit] = field("New password:", "NewPasswordEdit", true);
    NameEdit = nameEdit;
    // Visible in both states: it is the login password for a guest and the current password for
    // changing or deleting.
    PasswordEdit = passwordEdit;
    NewPasswordEdit = newEdit;
    auto* buttons = new QHBoxLayout;
    const auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    LogInBtn = button("Log in", "LogInBtn");
    MakeBtn = button("Make account", "MakeAccountBtn");
    LogOutBtn = button("Log out", "LogOutBtn");
    ChangeBtn = button("Change password", "ChangePasswordBtn");
    DeleteBtn = button("Delete account", "DeleteAccountBtn");
    grid->addLayout(buttons, row++, 0, 1, 2);
    MessageLabel = new QLabel;
    MessageLabel->setObjectName("AccountMessage");
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setWordWrap(true);
    grid->addWidget(MessageLabel, row++, 0, 1, 2);
    // The captions follow their fields in and out of sight.
    for (auto [caption, edit] : {std::pair{nameCaption, nameEdit}, std::pair{newCaption, newEdit}})
        edit->setProperty("caption", QVariant::fromValue<QObject*>(caption));

    Patience = new QTimer(this);
    Patience->setSingleShot(true);
    connect(Patience, &QTimer::timeout, this, [this] {
        Finish({{"type", "error"}, {"reason", "The server did not answer; try again."}});
    });

    const auto loggedIn = [this](const QJsonObject& f) {
        if (f["type"] == "loggedIn") {
            // Stored under Asked, not under the address shown now: the user may have edited that
            // while the answer was on its way.
            KeepSession(SettingsFile, Asked, f["name"].toString(), f["session"].toString());
            Refresh();
            Say(QString());
        } else {
            Say(f["reason"].toString());
        }
    };
    connect(LogInBtn, &QPushButton::clicked, this, [this, loggedIn] {
        Guarded([&] {
            Ask({{"type", "logIn"}, {"name", NameEdit->text()}, {"password", PasswordEdit->text()}},
                loggedIn);
        });
    });
    connect(MakeBtn, &QPushButton::clicked, this, [this, loggedIn] {
        Guarded([&] {
            Ask({{"type", "makeAccount"},
                 {"name", NameEdit->text()},
                 {"password", PasswordEdit->text()}},
                loggedIn);
        });
    });
    connect(LogOutBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            Ask({{"type", "logOut"}}, [this](const QJsonObject&) {
                // Logged out here whatever the server said: the session is forgotten.
                ForgetSession(SettingsFile, Asked);
                Refresh();
            });
        });
    });
    connect(ChangeBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            Ask({{"type", "changePassword"},
                 {"password", PasswordEdit->text()},
                 {"newPassword", NewPasswordEdit->text()}},
                [this](const QJsonObject& f) {
                    if (f["type"] != "passwordChanged") {
                        Say(f["reason"].toString());
                        return;
                    }
                    // KeepSession writes name and session together, but only the session is taken
                    // from the answer, so the name is read back first.
                    QString name;
                    SessionFor(SettingsFile, Asked, &name);
                    KeepSession(SettingsFile, Asked, name, f["session"].toString());
                    Refresh();
                    Say("The password is changed; every other session has ended.");
                });
        });
    });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] {
        Guarded([&] {
            // Asked twice: the first click only says what the second does.
            if (!DeleteArmed) {
                // Stays set after a refused attempt, so trying another password needs one click;
                // Refresh clears it and restores the caption.
                DeleteArmed = true;
                DeleteBtn->setText("Delete for good");
                Say("Type the password and click Delete for good: the account, its name and its "
                    "sessions are deleted.");
                return;
            }
            Ask({{"type", "deleteAccount"}, {"password", PasswordEdit->text()}},
                [this](const QJsonObject& f) {
                    if (f["type"] != "accountDeleted") {
                        Say(f["reason"].toString());
                        return;
                    }
                    ForgetSession(SettingsFile, Asked);
                    Refresh();
                    Say("The account is deleted: " + f["kept"].toString() + ".");
                });
        });
    });
    // Comes last, because Refresh uses the widgets made above.
    Refresh();
}

TAccountPanel::~TAccountPanel() {
    // Socket is a child and is destroyed after this class's members are gone. Cutting the
    // connections first keeps a late disconnected signal from running a handler on them.
    if (Socket) Socket->disconnect(this);
}

bool TAccountPanel::ServerUrl(QUrl& url) {
    QString error;
    if (Server && ParseServerAddress(Server(), url, error)) return true;
    Say(error.isEmpty() ? QString("Type the server's address first.") : error);
    return false;
}

void TAccountPanel::Refresh() {
    QUrl url;
    QString error;
    QString name;
    // error is dropped here: while the address is missing or half typed, the panel simply shows
    // the guest state.
    const bool known = Server && ParseServerAddress(Server(), url, error);
    const bool loggedIn = known && !SessionFor(SettingsFile, url, &name).isEmpty();
    StatusLabel->setText(loggedIn ? QString("Logged in as %1 at this server.").arg(name)
                                  : QString("Not logged in: you play as a guest."));
    for (QLineEdit* edit : {NameEdit, NewPasswordEdit}) {
        const bool shown = edit == NameEdit ? !loggedIn : loggedIn;
        edit->setVisible(shown);
        if (auto* caption = qobject_cast<QWidget*>(edit->property("caption").value<QObject*>()))
            caption->setVisible(shown);
    }
    PasswordEdit->clear();
    NewPasswordEdit->clear();
    LogInBtn->setVisible(!loggedIn);
    MakeBtn->setVisible(!loggedIn);
    LogOutBtn->setVisible(loggedIn);
    ChangeBtn->setVisible(loggedIn);
    DeleteBtn->setVisible(loggedIn);
    DeleteArmed = false;
    DeleteBtn->setText("Delete account");
}

void TAccountPanel::Say(const QString& text) {
    MessageLabel->setText(text);
}

// answer is called at most once, from Finish. It is not called at all when a request is already
// running or the address is unusable.
void TAccountPanel::Ask(const QJsonObject& request,
                        std::function<void(const QJsonObject&)> answer) {
    if (Socket) return; // one request at a time, as the server takes them
    if (!ServerUrl(Asked)) return;
    Request = request;
    Answer = std::move(answer);
    Say("Asking the server...");
    for (QPushButton* b : {LogInBtn, MakeBtn, LogOutBtn, ChangeBtn, DeleteBtn})
        b->setEnabled(false);
    Socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    const auto send = [this](const QJsonObject& m) {
        Socket->sendTextMessage(QString::fromUtf8(QJsonDocument(m).toJson(QJsonDocument::Compact)));
    };
    connect(Socket, &QWebSocket::connected, this, [send] {
        send({{"type", "hello"}, {"version", ProtocolVersion}});
    });
    connect(Socket, &QWebSocket::textMessageReceived, this, [this, send](const QString& text) {
        Guarded([&] {
            // Text that is not a JSON object gives an empty f, matches no branch below and is
            // ignored while the timer runs on.
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = f["type"].toString();
            const QString session = SessionFor(SettingsFile, Asked);
            if (type == "welcome") {
                // A logged in account's request goes after the session's
                // login is answered: the server takes one at a time.
                if (NeedsLogin(Request["type"].toString()) && !session.isEmpty())
                    send({{"type", "logInSession"}, {"session", session}});
                else
                    send(Request);
            } else if (type == "loggedIn" && f["request"] == "logInSession") {
                // This loggedIn answers the session's login, so the request itself goes out now. A
                // loggedIn for logIn or makeAccount falls through to Finish as the final answer.
                send(Request);
            } else if (type == "error" && f["request"] == "logInSession") {
                // The session's login failed, so it is dropped and the waiting request is never
                // sent; the handler gets this error instead.
                ForgetSession(SettingsFile, Asked);
                Finish(f);
            } else if (type == "error" || type == "refused" || type == "loggedIn" ||
                       type == "loggedOut" || type == "passwordChanged" ||
                       type == "accountDeleted") {
                Finish(f);
            }
        });
    });
    // Reached when the connection ends without a final answer; Finish cuts this signal before it
    // closes the socket itself.
    connect(Socket, &QWebSocket::disconnected, this, [this] {
        Guarded([&] {
            Finish({{"type", "error"},
                    {"reason", QString("The game server at %1 cannot be reached.")
                                   .arg(ServerAddressText(Asked))}});
        });
    });
    Patience->start(PatienceMs);
    Socket->open(Asked);
}

void TAccountPanel::Finish(const QJsonObject& answer) {
    // Timeout, message and disconnect can each end a request; whichever comes first wins, and a
    // later one finds no Socket.
    if (!Socket) return;
    Patience->stop();
    // The signals are cut before close, whose disconnected signal could otherwise come back as an
    // error. deleteLater is needed because Finish may be running inside one of the socket's own
    // signals.
    QWebSocket* socket = std::exchange(Socket, nullptr);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    for (QPushButton* b : {LogInBtn, MakeBtn, LogOutBtn, ChangeBtn, DeleteBtn})
        b->setEnabled(true);
    Say(QString());
    // Moved out and emptied before the call, so that a callback which starts another Ask does not
    // have its new Answer overwritten.
    const auto then = std::move(Answer);
    Answer = nullptr;
    if (then) then(answer);
}
