/*
 * Lists finished games from a game server and opens a chosen one's replay. A refresh gathers the
 * saved seat tokens and login session, opens a WebSocket and lets the server's answers drive the
 * exchange: hello, an optional login, then one question about games. The answer becomes rows that
 * carry their game's id out of sight, and the replay address is built from that id and the
 * server's own address. The socket's handlers compare their socket with the current one, so a
 * connection that has been replaced can't change the list.
 */
#include "window/GamesWindow.h"

#include "platform/ErrorReport.h"
#include "window/AccountPanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QWebSocket>

namespace {

// As many tokens as one myGames may name.
constexpr int MaxTokens = 20;
// Fill stores a game's id under this role in column 0, and ReplayUrl reads it back from there.
constexpr int IdRole = Qt::UserRole;

// The level is added in brackets unless the name already contains it in any case, so "Strong 1"
// with level "strong" stays as it is. A positive total gets a plus sign, as in "+12"; zero and
// negative totals need none.
QString PlayerText(const QJsonObject& p) {
    const QString name = p["name"].toString();
    const QString level = p["computer"].toString();
    const QString who = level.isEmpty() || name.contains(level, Qt::CaseInsensitive)
                            ? name
                            : QString("%1 (%2)").arg(name, level);
    const int total = p["total"].toInt();
    return QString("%1 %2%3").arg(who, total > 0 ? "+" : "").arg(total);
}

} // namespace

TGamesWindow::TGamesWindow(const QUrl& server, const QString& settingsFile, QWidget* parent)
    : QDialog(parent), Server(server), SettingsFile(settingsFile) {
    setWindowTitle("Games");
    setObjectName("GamesWindow");
    auto* grid = new QGridLayout(this);
    auto* title = new QLabel(QString("Games kept at %1").arg(server.authority()));
    title->setTextFormat(Qt::PlainText);
    grid->addWidget(title, 0, 0, 1, 2);
    Which = new QComboBox;
    Which->setObjectName("GamesWhich");
    Which->addItems({"Your games", "Recent games on the server"});
    grid->addWidget(Which, 0, 2);
    List = new QTreeWidget;
    List->setObjectName("GamesList");
    List->setColumnCount(3);
    List->setHeaderLabels({"Date", "Players", "Deals"});
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->header()->setStretchLastSection(false);
    // Players takes the spare width. The last section's own stretching is off so that Deals does
    // not compete for it.
    List->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    List->setMinimumSize(680, 220);
    grid->addWidget(List, 1, 0, 1, 3);
    MessageLabel = new QLabel;
    MessageLabel->setObjectName("GamesMessage");
    // The label can show a reason sent by the server, which QLabel might otherwise detect as rich
    // text and render.
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setWordWrap(true);
    grid->addWidget(MessageLabel, 2, 0, 1, 3);
    RefreshBtn = new QPushButton("Refresh");
    ReplayBtn = new QPushButton("Replay in the browser");
    ReplayBtn->setEnabled(false);
    auto* close = new QPushButton("Close");
    // Enter activates a row of the list; with auto-default buttons the dialog could take the same
    // key as a press of one of them.
    for (QPushButton* b : {RefreshBtn, ReplayBtn, close})
        b->setAutoDefault(false);
    grid->addWidget(RefreshBtn, 3, 0);
    grid->addWidget(ReplayBtn, 3, 1);
    grid->addWidget(close, 3, 2);

    OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { Guarded([this] { Refresh(); }); });
    // Connected after addItems, which moves the index from -1 to 0 and would otherwise start a
    // refresh before the list and labels exist.
    connect(Which, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { Refresh(); }); });
    connect(List, &QTreeWidget::itemSelectionChanged, this,
            [this] { ReplayBtn->setEnabled(!ReplayUrl().isEmpty()); });
    // Shared by the button and by activating a row. With no replay address or no OpenUrl set it
    // does nothing.
    const auto replay = [this] {
        Guarded([this] {
            if (const QUrl url = ReplayUrl(); !url.isEmpty() && OpenUrl) OpenUrl(url);
        });
    };
    connect(ReplayBtn, &QPushButton::clicked, this, replay);
    connect(List, &QTreeWidget::itemActivated, this, replay);
    // Comes last because it uses the widgets built above.
    Refresh();
}

QStringList TGamesWindow::Tokens() const {
    // The window keeps a seat's token under "seats/HOST:PORT:CODE" (percent-encoded).
    QSettings settings(SettingsFile, QSettings::IniFormat);
    settings.beginGroup("seats");
    // The closing colon ends the port, so port 735 does not match keys of port 7350. Encoding
    // turns the colons into %3A, as in the stored keys.
    const QString prefix =
        QString(QUrl::toPercentEncoding(QString("%1:%2:").arg(Server.host()).arg(Server.port())));
    QStringList tokens;
    for (const QString& key : settings.childKeys())
        if (key.startsWith(prefix) && !key.endsWith("-window"))
            tokens << settings.value(key).toString();
    tokens.removeAll(QString());
    // Keeps the end of the list: of 25 tokens the first 5 are dropped, while with 3 the start is
    // held at 0 and they all stay.
    return tokens.mid(std::max<qsizetype>(0, tokens.size() - MaxTokens));
}

void TGamesWindow::Refresh() {
    if (Socket) Socket->deleteLater();
    List->clear();
    ReplayBtn->setEnabled(false);
    const bool mine = Which->currentIndex() == 0;
    const QStringList tokens = mine ? Tokens() : QStringList();
    // Logged in, the list holds the account's games too, wherever they
    // were played.
    const QString session = mine ? TAccountPanel::SessionFor(SettingsFile, Server) : QString();
    if (mine && tokens.isEmpty() && session.isEmpty()) {
        MessageLabel->setText("This machine has played no game at this server yet.");
        return;
    }
    MessageLabel->setText("Asking the server...");
    Socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket* socket = Socket;
    // The greeting goes out once the connection stands; the next message waits for the server's
    // welcome.
    connect(socket, &QWebSocket::connected, this, [socket] {
        socket->sendTextMessage(QJsonDocument(QJsonObject{{"type", "hello"}, {"version", 2}})
                                    .toJson(QJsonDocument::Compact));
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket, mine, tokens, session](const QString& text) {
                Guarded([&] {
                    // A replaced socket lives on until the event loop deletes it, and a late
                    // answer from it must not fill the list of a newer question.
                    if (socket != Socket) return;
                    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                    const QString type = frame["type"].toString();
                    // An error that answers the login counts as an answer too: the question still
                    // goes out, with the tokens alone to name the games. Other errors fall through
                    // to the last branch and end the exchange.
                    const bool loginAnswered = (type == "loggedIn" || type == "error") &&
                                               frame["request"].toString() == "logInSession";
                    if (type == "welcome" && !session.isEmpty()) {
                        socket->sendTextMessage(QJsonDocument(QJsonObject{{"type", "logInSession"},
                                                                          {"session", session}})
                                                    .toJson(QJsonDocument::Compact));
                    } else if (type == "welcome" || loginAnswered) {
                        // Reached straight from the welcome when there is no session, else after
                        // the login's answer. Only myGames carries tokens.
                        QJsonObject ask{{"type", mine ? "myGames" : "recentGames"}};
                        if (mine) ask.insert("tokens", QJsonArray::fromStringList(tokens));
                        socket->sendTextMessage(QJsonDocument(ask).toJson(QJsonDocument::Compact));
                    } else if (type == "games") {
                        Fill(frame["games"].toArray());
                        socket->close();
                    } else if (type == "error" || type == "refused") {
                        MessageLabel->setText(frame["reason"].toString());
                        socket->close();
                    }
                });
            });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket] {
                if (socket == Socket)
                    MessageLabel->setText(
                        QString("The server does not answer: %1").arg(socket->errorString()));
            });
    // Opened after the handlers are connected, so that no signal is missed.
    socket->open(Server);
}

void TGamesWindow::Fill(const QJsonArray& games) {
    List->clear();
    for (const QJsonValue& value : games) {
        const QJsonObject game = value.toObject();
        QStringList players;
        for (const QJsonValue& p : game["players"].toArray())
            players << PlayerText(p.toObject());
        // Milliseconds since 1970 exceed an int, so the number is read as a double and then
        // narrowed to qint64. It is shown in local time.
        const QString ended = QDateTime::fromMSecsSinceEpoch(qint64(game["ended"].toDouble()))
                                  .toString("yyyy-MM-dd HH:mm");
        const int deals = game["deals"].toInt();
        // A nonzero "left" marks the count, as in "7, ended by a leave".
        auto* item =
            new QTreeWidgetItem({ended, players.join(", "),
                                 game["left"].toInt() ? QString("%1, ended by a leave").arg(deals)
                                                      : QString::number(deals)});
        item->setData(0, IdRole, game["id"].toString());
        List->addTopLevelItem(item);
    }
    // The step of 2 fits columns 0 and 2 to their text; column 1 stretches by itself.
    for (int c = 0; c < 3; c += 2)
        List->resizeColumnToContents(c);
    // Makes the first row current, so that ReplayUrl has a game to point at without a click.
    if (List->topLevelItemCount()) List->setCurrentItem(List->topLevelItem(0));
    MessageLabel->setText(games.isEmpty() ? "No game is kept here yet." : QString());
}

QUrl TGamesWindow::ReplayUrl() const {
    const QTreeWidgetItem* item = List->currentItem();
    const QString id = item ? item->data(0, IdRole).toString() : QString();
    if (id.isEmpty()) return {};
    QUrl url;
    // The page is taken from the same host and port as the socket, encrypted when the socket is:
    // wss gives https, anything else http. Game id K gives the path /g/K.
    url.setScheme(Server.scheme() == "wss" ? "https" : "http");
    url.setHost(Server.host());
    url.setPort(Server.port());
    url.setPath("/g/" + id);
    return url;
}
