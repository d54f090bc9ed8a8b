/*
 * Builds the dialog for playing at a game server and turns its controls into calls to callbacks
 * that its owner sets. The dialog does no networking itself: it passes on the text of its fields,
 * and the owner reports back through the Show methods and AddPanel. The callbacks are tested when
 * a control is used, so they may be set after construction, and an unset one makes its control do
 * nothing. The server field is shared: joining, making a table, playing at once and listing games
 * all read it at the moment of the click.
 */
#include "window/OnlineDialog.h"

#include "platform/ErrorReport.h"
#include "window/OpenTablesBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOnlineDialog::TOnlineDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Play at a game server");
    auto* grid = new QGridLayout(this);
    // The row advances with the last widget placed in it, so a new widget goes in before the one
    // that uses row++.
    int row = 0;
    grid->addWidget(new QLabel("Server:"), row, 0);
    ServerEdit = new QLineEdit;
    ServerEdit->setObjectName("ServerEdit");
    ServerEdit->setPlaceholderText("example.org:7350");
    ServerEdit->setMaxLength(255);
    grid->addWidget(ServerEdit, row, 1);
    NewTableBtn = new QPushButton("New table");
    NewTableBtn->setObjectName("NewTableBtn");
    NewTableBtn->setToolTip("Make a table at this server and sit down at it");
    grid->addWidget(NewTableBtn, row++, 2);
    WatchersBox = new QCheckBox("Others may watch a new table");
    WatchersBox->setObjectName("WatchersBox");
    WatchersBox->setChecked(true);
    WatchersBox->setToolTip("Anyone with the table's link may watch, without seeing any hand");
    grid->addWidget(WatchersBox, row++, 1);

    grid->addWidget(new QLabel("Table:"), row, 0);
    JoinEdit = new QLineEdit;
    JoinEdit->setObjectName("JoinEdit");
    JoinEdit->setPlaceholderText("a code like 7WMP-AM31, or a voru:// link");
    JoinEdit->setMaxLength(255);
    grid->addWidget(JoinEdit, row, 1);
    JoinBtn = new QPushButton("Join");
    JoinBtn->setObjectName("JoinBtn");
    // Enter in the dialog's fields presses Join, unless another auto-default button has the focus.
    JoinBtn->setDefault(true);
    grid->addWidget(JoinBtn, row++, 2);

    CodeLabel = new QLabel;
    CodeLabel->setObjectName("CodeLabel");
    CodeLabel->setTextFormat(Qt::PlainText);
    CodeLabel->setWordWrap(true);
    // Lets the player select the code with the mouse and copy it by hand.
    CodeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(CodeLabel, row++, 0, 1, 3);
    LinkEdit = new QLineEdit;
    LinkEdit->setObjectName("LinkEdit");
    LinkEdit->setReadOnly(true);
    grid->addWidget(LinkEdit, row, 0, 1, 2);
    CopyBtn = new QPushButton("Copy link");
    CopyBtn->setObjectName("CopyBtn");
    grid->addWidget(CopyBtn, row++, 2);
    PageLinkEdit = new QLineEdit;
    PageLinkEdit->setObjectName("PageLinkEdit");
    PageLinkEdit->setReadOnly(true);
    PageLinkEdit->setToolTip("The same table in a web browser, for players without Voru");
    grid->addWidget(PageLinkEdit, row, 0, 1, 2);
    CopyPageBtn = new QPushButton("Copy page link");
    CopyPageBtn->setObjectName("CopyPageBtn");
    grid->addWidget(CopyPageBtn, row++, 2);
    // Hidden until ShowTable has links to put in them. The casts give the braced list a single
    // element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(LinkEdit), static_cast<QWidget*>(CopyBtn),
                       static_cast<QWidget*>(PageLinkEdit), static_cast<QWidget*>(CopyPageBtn)})
        w->hide();

    HostBtn = new QPushButton("Host a server on this machine");
    HostBtn->setObjectName("HostBtn");
    HostBtn->setToolTip("For players on the same network: they connect to this machine");
    grid->addWidget(HostBtn, row++, 0, 1, 3);
    HostLabel = new QLabel;
    HostLabel->setObjectName("HostLabel");
    HostLabel->setTextFormat(Qt::PlainText);
    HostLabel->setWordWrap(true);
    HostLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    HostLabel->hide();
    grid->addWidget(HostLabel, row++, 0, 1, 3);

    // An empty place kept between the hosting row and the open tables; AddPanel fills it later.
    Panels = new QVBoxLayout;
    grid->addLayout(Panels, row++, 0, 1, 3);
    OpenTables = new TOpenTablesBox;
    grid->addWidget(OpenTables, row++, 0, 1, 3);
    // The box supplies just the fields of the request, and the server's address is added here.
    OpenTables->OnPlayNow = [this](const QJsonObject& fields) {
        if (OnPlayNow) OnPlayNow(ServerEdit->text(), fields);
    };
    // The code is also written into the field, so that it shows which table was chosen and Join
    // can repeat the attempt.
    OpenTables->OnJoinTable = [this](const QString& code) {
        JoinEdit->setText(code);
        if (OnJoin) OnJoin(ServerEdit->text(), code);
    };
    // Fires when Enter is pressed or the field loses focus, not at each keystroke, so
    // OnServerTyped is not called with half an address while the player types.
    connect(ServerEdit, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            if (OnServerTyped) OnServerTyped(ServerEdit->text());
        });
    });

    MessageLabel = new QLabel;
    MessageLabel->setObjectName("MessageLabel");
    MessageLabel->setTextFormat(Qt::PlainText);
    MessageLabel->setWordWrap(true);
    grid->addWidget(MessageLabel, row++, 0, 1, 3);
    GamesBtn = new QPushButton("Games...");
    GamesBtn->setObjectName("GamesBtn");
    GamesBtn->setToolTip("The games this server keeps, to replay");
    // Keeps Enter from pressing this button merely because it has the focus; Close is set the same
    // way.
    GamesBtn->setAutoDefault(false);
    grid->addWidget(GamesBtn, row, 0);
    auto* close = new QPushButton("Close");
    close->setAutoDefault(false);
    grid->addWidget(close, row++, 2);
    grid->setColumnMinimumWidth(1, 260);

    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(NewTableBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (OnNewTable) OnNewTable(ServerEdit->text());
        });
    });
    // The text is passed on as typed, a code or a whole link; telling them apart is left to
    // OnJoin.
    connect(JoinBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (OnJoin) OnJoin(ServerEdit->text(), JoinEdit->text());
        });
    });
    connect(GamesBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (OnGames) OnGames(ServerEdit->text());
        });
    });
    connect(HostBtn, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            if (OnHost) OnHost();
        });
    });
    // Reads the field at the click, so it copies the link of the latest ShowTable.
    connect(CopyBtn, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(LinkEdit->text());
        ShowMessage("The link is copied: send it to the other players.");
    });
    connect(CopyPageBtn, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(PageLinkEdit->text());
        ShowMessage("The page's link is copied: it opens the table in a web browser.");
    });
}

// May be called again for another table: the texts are replaced and showing visible widgets
// changes nothing. The code also goes into the join field.
void TOnlineDialog::ShowTable(const QString& code, const QString& link, const QString& pageLink) {
    CodeLabel->setText(QString("Table %1: the others join with this code or the link, or "
                               "open the page's link in a web browser.")
                           .arg(code));
    LinkEdit->setText(link);
    PageLinkEdit->setText(pageLink);
    for (QWidget* w : {static_cast<QWidget*>(LinkEdit), static_cast<QWidget*>(CopyBtn),
                       static_cast<QWidget*>(PageLinkEdit), static_cast<QWidget*>(CopyPageBtn)})
        w->show();
    JoinEdit->setText(code);
    // The four widgets just shown and the wrapped code text need more room than the dialog had.
    adjustSize();
}

// Puts the hosted address into the server field, so that the next New table or Join goes to this
// machine's server. setText does not emit editingFinished, so this does not itself run
// OnServerTyped.
void TOnlineDialog::ShowHosting(const QString& address) {
    HostLabel->setText(QString("A server runs on this machine until this window closes. Players "
                               "on your network type %1 as the server. It does not encrypt: "
                               "use it only on a network you trust.")
                           .arg(address));
    HostLabel->show();
    // Nothing in this dialog's methods enables the button again, so hosting is offered once for
    // its lifetime.
    HostBtn->setEnabled(false);
    ServerEdit->setText(address);
    adjustSize();
}

// Panels stack in the order they are added. The layout makes the dialog the panel's parent, so Qt
// deletes the panel with the dialog unless it is given another parent.
void TOnlineDialog::AddPanel(QWidget* panel) {
    Panels->addWidget(panel);
}

// Replaces the previous message; an empty text clears it. The size is adjusted because a long
// message wraps onto more lines.
void TOnlineDialog::ShowMessage(const QString& text) {
    MessageLabel->setText(text);
    adjustSize();
}
