#pragma once
// TGamesWindow: the games a game server keeps, as the window lists them:
// this machine's own (the seats whose tokens the window keeps in its
// settings file) or the server's most recent ones, newest first with date,
// players and result, each replayed in a web browser at its link. It asks
// the server with the protocol's myGames and recentGames
// (docs/online-protocol.md) on a connection of its own, and shows only what
// the server sends: no hand of a game still in play.

#include <QDialog>
#include <QJsonArray>
#include <QUrl>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QWebSocket;

class TGamesWindow : public QDialog {
    Q_OBJECT
  public:
    // server: ws:// or wss:// HOST:PORT; settingsFile: where the window keeps its seats' tokens.
    TGamesWindow(const QUrl& server, const QString& settingsFile, QWidget* parent = nullptr);

    QComboBox* Which = nullptr; // 0: this machine's games, 1: the server's recent ones
    QTreeWidget* List = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QPushButton* ReplayBtn = nullptr;
    QLabel* MessageLabel = nullptr;

    // Asks the server again for the list chosen.
    void Refresh();
    // The page's address of the selected game's replay; empty with none selected.
    QUrl ReplayUrl() const;
    // Opens a replay's address (tests stand in for the browser).
    std::function<void(const QUrl&)> OpenUrl;

  private:
    void Fill(const QJsonArray& games);
    // The seat tokens this machine keeps for the server, at most as many as one question names.
    QStringList Tokens() const;

    QUrl Server;
    QString SettingsFile;
    QWebSocket* Socket = nullptr;
};
