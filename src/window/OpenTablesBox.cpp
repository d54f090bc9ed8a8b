/*
 * Shows a server's open tables and collects the choices for joining or opening one. Follow points
 * the lobby connection at a server, and each list it delivers goes to Show, which refills the
 * rows. Each cell carries its table's code as user data, and that code, not the row number, is
 * what joining and restoring the selection rely on. Requests leave through OnPlayNow and
 * OnJoinTable, while TableOptions is read by whoever makes a new table.
 */
#include "window/OpenTablesBox.h"

#include "online/LobbyConnection.h"
#include "platform/ErrorReport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// These words are both shown in the box and sent as the level, so changing one changes the request
// too. The waits are shown as "10 s" but stored and sent as plain numbers.
const char* const Levels[] = {"easy", "normal", "strong"};
const int Waits[] = {5, 10, 20, 30};

// Names the seated players first and then adds one "(free)" per free seat: players Ann and Ben
// with free 2 give "Ann, Ben, (free), (free)". Missing fields read as an empty list and 0.
QString PlayersText(const QJsonObject& table) {
    QStringList names;
    for (const QJsonValue& p : table["players"].toArray())
        names << p.toObject()["name"].toString();
    for (int i = 0; i < table["free"].toInt(); ++i)
        names << "(free)";
    return names.join(", ");
}

} // namespace

TOpenTablesBox::TOpenTablesBox(QWidget* parent)
    : QGroupBox("Open tables: play with anyone", parent), Lobby(new TLobbyConnection(this)) {
    setObjectName("OpenTablesBox");
    auto* grid = new QGridLayout(this);
    int row = 0;
    PlayNowBtn = new QPushButton("Play now");
    PlayNowBtn->setObjectName("PlayNowBtn");
    PlayNowBtn->setToolTip(
        "Sit down at the open table that has waited longest for a player, or open one");
    ComputersBox = new QCheckBox("Computers take the empty seats after");
    ComputersBox->setObjectName("ComputersBox");
    ComputersBox->setChecked(true);
    WaitBox = new QComboBox;
    WaitBox->setObjectName("WaitBox");
    for (int w : Waits)
        WaitBox->addItem(QString("%1 s").arg(w), w);
    // Index 1 is the second entry, so the box starts at 10 s; the level box below starts at
    // "normal" in the same way. Reordering the arrays moves these defaults.
    WaitBox->setCurrentIndex(1);
    LevelBox = new QComboBox;
    LevelBox->setObjectName("LevelBox");
    for (const char* level : Levels)
        LevelBox->addItem(QString(level), QString(level));
    LevelBox->setCurrentIndex(1);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(PlayNowBtn);
    playRow->addWidget(ComputersBox);
    playRow->addWidget(WaitBox);
    playRow->addWidget(new QLabel("of the level"));
    playRow->addWidget(LevelBox);
    playRow->addStretch();
    grid->addLayout(playRow, row++, 0, 1, 2);

    TablesList = new QTableWidget(0, 4);
    TablesList->setObjectName("TablesList");
    TablesList->setHorizontalHeaderLabels({"Players", "Free", "Computers", "Deals"});
    TablesList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    TablesList->verticalHeader()->hide();
    TablesList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TablesList->setSelectionMode(QAbstractItemView::SingleSelection);
    TablesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TablesList->setMinimumHeight(120);
    grid->addWidget(TablesList, row++, 0, 1, 2);
    StatusLabel = new QLabel;
    StatusLabel->setObjectName("LobbyStatusLabel");
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    // The row is not advanced here, because the join button goes beside the label in the second
    // column.
    grid->addWidget(StatusLabel, row, 0);
    JoinTableBtn = new QPushButton("Join table");
    JoinTableBtn->setObjectName("JoinTableBtn");
    // Nothing is selected yet; the selection handler below enables the button once a row is.
    JoinTableBtn->setEnabled(false);
    grid->addWidget(JoinTableBtn, row++, 1);

    OpenBox = new QCheckBox("New tables are open: listed here for anyone to join");
    OpenBox->setObjectName("OpenBox");
    grid->addWidget(OpenBox, row++, 0, 1, 2);
    auto* awayRow = new QHBoxLayout;
    awayRow->addWidget(new QLabel("When a player is away past the grace:"));
    WhenAwayBox = new QComboBox;
    WhenAwayBox->setObjectName("WhenAwayBox");
    WhenAwayBox->addItem("the game ends", "end");
    WhenAwayBox->addItem("a computer plays the seat until the player is back", "computer");
    awayRow->addWidget(WhenAwayBox);
    awayRow->addStretch();
    grid->addLayout(awayRow, row++, 0, 1, 2);

    connect(TablesList, &QTableWidget::itemSelectionChanged, this,
            [this] { JoinTableBtn->setEnabled(!TablesList->selectedItems().isEmpty()); });
    connect(TablesList, &QTableWidget::cellDoubleClicked, this,
            [this] { Guarded([this] { JoinSelected(); }); });
    connect(JoinTableBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { JoinSelected(); }); });
    connect(PlayNowBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (!OnPlayNow) return;
            // The wait and the level are sent even when the computers box is not ticked. The
            // stored data is read instead of the shown text, so the wait goes out as 10, not "10
            // s".
            OnPlayNow({{"computers", ComputersBox->isChecked()},
                       {"wait", WaitBox->currentData().toInt()},
                       {"level", LevelBox->currentData().toString()},
                       {"whenAway", WhenAwayBox->currentData().toString()}});
        });
    });
    Lobby->OnTables = [this](const QJsonArray& tables) { Show(tables); };
    // Only the status text changes on a failure; rows listed before stay as they are.
    Lobby->OnFailed = [this](const QString& reason) {
        StatusLabel->setText("The open tables cannot be listed: " + reason);
    };
}

// Called as the address is typed, so a text that still means the server being followed must not
// restart the connection. On a change, the old rows stay until the new server's first list
// arrives.
void TOpenTablesBox::Follow(const QUrl& server) {
    if (Lobby->Following() && Lobby->Server() == server) return;
    StatusLabel->setText("Looking for open tables...");
    Lobby->Follow(server);
}

// The level box serves both Play now and new tables, but the wait and the computers choice belong
// to Play now alone and are left out here.
QJsonObject TOpenTablesBox::TableOptions() const {
    return {{"open", OpenBox->isChecked()},
            {"whenAway", WhenAwayBox->currentData().toString()},
            {"level", LevelBox->currentData().toString()}};
}

// Show fills column 0 of each row it creates, so the item read here is present.
QStringList TOpenTablesBox::Codes() const {
    QStringList codes;
    for (int r = 0; r < TablesList->rowCount(); ++r)
        codes << TablesList->item(r, 0)->data(Qt::UserRole).toString();
    return codes;
}

void TOpenTablesBox::Show(const QJsonArray& tables) {
    const QList<QTableWidgetItem*> selected = TablesList->selectedItems();
    // The code is copied before the refill, because replacing or dropping rows deletes the items
    // that the selected list points to.
    const QString wasSelected =
        selected.isEmpty() ? QString() : selected.front()->data(Qt::UserRole).toString();
    TablesList->setRowCount(int(tables.size()));
    for (int r = 0; r < tables.size(); ++r) {
        const QJsonObject table = tables[r].toObject();
        const int computers = table["computers"].toInt();
        // Two computers of level strong show as "2 (strong)", and 0 shows as "none" without a
        // level.
        const QString cells[] = {
            PlayersText(table), QString::number(table["free"].toInt()),
            computers ? QString("%1 (%2)").arg(computers).arg(table["level"].toString())
                      : QString("none"),
            QString::number(table["deals"].toInt())};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, table["code"].toString());
            // The table widget takes ownership of the item and deletes the one it replaces.
            TablesList->setItem(r, c, item);
        }
        // Finds the selected table again by its code, since rows shift as tables come and go: a
        // table chosen in row 2 is selected in row 1 after one above it has closed.
        if (table["code"].toString() == wasSelected) TablesList->selectRow(r);
    }
    StatusLabel->setText(tables.isEmpty()     ? "No open table yet: Play now opens one."
                         : tables.size() == 1 ? QString("1 open table")
                                              : QString("%1 open tables").arg(tables.size()));
}

// Whole rows are selected and their cells share one code, so the first selected item is enough.
// Without a selection or a handler nothing happens.
void TOpenTablesBox::JoinSelected() {
    const QList<QTableWidgetItem*> selected = TablesList->selectedItems();
    if (selected.isEmpty() || !OnJoinTable) return;
    OnJoinTable(selected.front()->data(Qt::UserRole).toString());
}
