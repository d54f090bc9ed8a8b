#pragma once
// TOnlineDialog: the small dialog that takes a window to a game server. The
// server's address (remembered for next time); New table, which then shows
// the table's code and link with a button that copies the link; Join, for a
// code or a pasted link; and a server started on this machine for players on
// the same network, with the address they type. It only asks and shows: the
// window does the connecting and says what became of it here.

#include <QDialog>
#include <QJsonObject>
#include <QUrl>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TOpenTablesBox;

class TOnlineDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TOnlineDialog(QWidget* parent = nullptr);

    QLineEdit* ServerEdit = nullptr;
    QPushButton* NewTableBtn = nullptr;
    QCheckBox* WatchersBox = nullptr;
    QLineEdit* JoinEdit = nullptr;
    QPushButton* JoinBtn = nullptr;
    QPushButton* HostBtn = nullptr;
    QLabel* CodeLabel = nullptr;
    QLineEdit* LinkEdit = nullptr;
    QPushButton* CopyBtn = nullptr;
    // The same table in a browser, for players without the program.
    QLineEdit* PageLinkEdit = nullptr;
    QPushButton* CopyPageBtn = nullptr;
    QLabel* HostLabel = nullptr;
    QLabel* MessageLabel = nullptr;
    QPushButton* GamesBtn = nullptr;
    // The server's open tables and Play now (OpenTablesBox.h).
    TOpenTablesBox* OpenTables = nullptr;

    std::function<void(const QString& server)> OnNewTable;
    std::function<void(const QString& server, const QString& codeOrLink)> OnJoin;
    std::function<void()> OnHost;
    std::function<void(const QString& server)> OnGames;
    std::function<void(const QString& server, const QJsonObject& fields)> OnPlayNow;
    // The server typed is one to list the open tables of (when it reads as one).
    std::function<void(const QString& server)> OnServerTyped;

    // A table was made (or joined): its code, its link and its page's
    // address, ready to be passed on.
    void ShowTable(const QString& code, const QString& link, const QString& pageLink);
    // The server on this machine: the address others type.
    void ShowHosting(const QString& address);
    // What went wrong, or what is going on, in plain words.
    void ShowMessage(const QString& text);
    // A part of its own (the account, say), above the message.
    void AddPanel(QWidget* panel);

  private:
    QVBoxLayout* Panels = nullptr;
};
