#pragma once
// TOpenTablesBox: the open tables of a game server in the Online dialog,
// live (who sits, free seats, computers and their level, deals played), a
// table joined by a double click or Join table; Play now, with computers of
// a chosen level in the empty seats after a chosen wait; and the options a
// new table is made with. It only asks and shows: the dialog hands the
// requests on to the window.

#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class TLobbyConnection;

class TOpenTablesBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit TOpenTablesBox(QWidget* parent = nullptr);

    QTableWidget* TablesList = nullptr;
    QPushButton* JoinTableBtn = nullptr;
    QPushButton* PlayNowBtn = nullptr;
    QCheckBox* ComputersBox = nullptr;
    QComboBox* WaitBox = nullptr;
    QComboBox* LevelBox = nullptr;
    QCheckBox* OpenBox = nullptr;
    QComboBox* WhenAwayBox = nullptr;
    QLabel* StatusLabel = nullptr;

    // Play now with these fields of playNow (computers, level, wait, whenAway).
    std::function<void(const QJsonObject& fields)> OnPlayNow;
    std::function<void(const QString& code)> OnJoinTable;

    // Lists the open tables of server from now on, live.
    void Follow(const QUrl& server);
    // The fields of newTable the options ask for (open, whenAway, level).
    QJsonObject TableOptions() const;
    // The codes listed now, in their order.
    QStringList Codes() const;

  private:
    void Show(const QJsonArray& tables);
    void JoinSelected();

    TLobbyConnection* Lobby = nullptr;
};
