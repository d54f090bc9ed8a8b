#pragma once
// TAccountPanel: an account at the game server of the Online dialog, which
// is optional (a window without one plays as a guest). It makes an account,
// logs in and out, changes the password and deletes the account, each over a
// connection of its own that closes after the answer. The session it gets is
// kept in the window's online settings file, which is the user's alone
// (mode 0600), one per server; the window's table connection logs in with it
// before it sits, so the seat goes by the account's name.

#include <QGroupBox>
#include <QJsonObject>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebSocket;

class TAccountPanel : public QGroupBox {
    Q_OBJECT
  public:
    // server gives the server's address as the dialog shows it now.
    TAccountPanel(QString settingsFile, std::function<QString()> server, QWidget* parent = nullptr);
    ~TAccountPanel() override;

    // The session kept for server and its account's name; empty when none.
    static QString SessionFor(const QString& settingsFile, const QUrl& server,
                              QString* name = nullptr);
    static void KeepSession(const QString& settingsFile, const QUrl& server, const QString& name,
                            const QString& session);
    static void ForgetSession(const QString& settingsFile, const QUrl& server);

    // Shows the account of the server the dialog names now.
    void Refresh();

    QLabel* StatusLabel = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* NewPasswordEdit = nullptr;
    QPushButton* LogInBtn = nullptr;
    QPushButton* MakeBtn = nullptr;
    QPushButton* LogOutBtn = nullptr;
    QPushButton* ChangeBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QLabel* MessageLabel = nullptr;

  private:
    // Sends request to the server (after the session's login when it needs
    // one); answer gets the server's answer, or an error of its own.
    void Ask(const QJsonObject& request, std::function<void(const QJsonObject&)> answer);
    void Finish(const QJsonObject& answer);
    void Say(const QString& text);
    bool ServerUrl(QUrl& url);

    const QString SettingsFile;
    const std::function<QString()> Server;
    QUrl Asked; // the server of the request under way
    QWebSocket* Socket = nullptr;
    QTimer* Patience = nullptr;
    QJsonObject Request;
    std::function<void(const QJsonObject&)> Answer;
    bool DeleteArmed = false;
};
