/*
 * Builds the talk window and keeps the lines said in Said, from which the list is redrawn in full
 * when a line arrives or a speaker is muted or unmuted. TakeFrame turns the table's frames into
 * entries of Said or into the watchers' text. What the player types or picks goes out as JSON
 * through Send and is not put in the list here: it appears when a talk frame brings it. Muting
 * goes by the speaker's key, not by name, and filters only the drawing, so a muted line is still
 * kept.
 */
#include "window/TalkPanel.h"

#include "platform/ErrorReport.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Each text is both the button's caption and the "phrase" value that is sent, so a change of
// wording here also changes the message.
const char* const Phrases[] = {"Well played", "Thanks", "Oops", "Good luck"};
// The longest line the server keeps; it cuts the rest.
constexpr int MaxLength = 200;
// The most lines Said holds: with 200 kept, the next one pushes out the oldest.
constexpr std::size_t Kept = 200;

} // namespace

TTalkPanel::TTalkPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("TalkPanel");
    setWindowTitle("Table talk");
    auto* layout = new QVBoxLayout(this);
    Watchers = new QLabel(this);
    Watchers->setObjectName("TalkWatchers");
    Lines = new QListWidget(this);
    Lines->setObjectName("TalkLines");
    Lines->setWordWrap(true);
    Lines->setSelectionMode(QAbstractItemView::NoSelection);
    Lines->setFocusPolicy(Qt::NoFocus);
    auto* phrases = new QHBoxLayout;
    for (const char* phrase : Phrases) {
        auto* button = new QPushButton(phrase, this);
        button->setAutoDefault(false);
        // The pointer is captured by value and points to a string literal, so it stays valid as
        // long as the button does.
        connect(button, &QPushButton::clicked, this,
                [this, phrase] { Guarded([&] { SayPhrase(phrase); }); });
        phrases->addWidget(button);
    }
    auto* line = new QHBoxLayout;
    Input = new QLineEdit(this);
    Input->setObjectName("TalkInput");
    Input->setMaxLength(MaxLength);
    Input->setPlaceholderText("Say something");
    SayButton = new QPushButton("Say", this);
    SayButton->setObjectName("TalkSay");
    MuteButton = new QToolButton(this);
    MuteButton->setText("Mute");
    MuteButton->setToolTip("Hide what a player or watcher says, in this window only");
    MuteButton->setPopupMode(QToolButton::InstantPopup);
    MuteButton->setMenu(new QMenu(MuteButton));
    // The menu is filled anew each time it opens, since speakers come and go with the lines in
    // Said.
    connect(MuteButton->menu(), &QMenu::aboutToShow, this, [this] { FillMuteMenu(); });
    line->addWidget(Input, 1);
    line->addWidget(SayButton);
    line->addWidget(MuteButton);
    Notice = new QLabel(this);
    Notice->setObjectName("TalkNotice");
    Notice->setTextFormat(Qt::PlainText);
    Notice->setWordWrap(true);
    Watchers->setTextFormat(Qt::PlainText);
    layout->addWidget(Watchers);
    layout->addWidget(Lines, 1);
    layout->addLayout(phrases);
    layout->addLayout(line);
    layout->addWidget(Notice);
    const auto sayIt = [this] { Guarded([this] { Say(Input->text()); }); };
    connect(SayButton, &QPushButton::clicked, this, sayIt);
    connect(Input, &QLineEdit::returnPressed, this, sayIt);
    resize(340, 320);
    // This comes last because it writes to Watchers, Notice and Lines, which must all exist by
    // then.
    Clear();
}

// A line of nothing but spaces is not sent, and without Send nothing happens. The input is cleared
// only after Send returns, so a line whose sending throws stays there to be tried again.
void TTalkPanel::Say(const QString& text) {
    const QString line = text.trimmed();
    if (line.isEmpty() || !Send) return;
    Send(QJsonObject{{"type", "say"}, {"text", line}});
    Input->clear();
    Notice->clear();
}

// The text goes under "phrase" instead of "text", and a line half typed in Input is left alone.
void TTalkPanel::SayPhrase(const QString& phrase) {
    if (!Send) return;
    Send(QJsonObject{{"type", "say"}, {"phrase", phrase}});
    Notice->clear();
}

void TTalkPanel::TakeFrame(const QByteArray& frame) {
    // Most frames are the table's changes: only the few of talk are read.
    if (!frame.contains("\"talk\"") && !frame.contains("\"watchers\"") &&
        !frame.contains("\"joined\""))
        return;
    // The search above only sorts out cheaply: a player named just talk passes it too, so the
    // parsed type decides. Bytes that are no JSON object give an empty type, which matches no
    // branch.
    const QJsonObject message = QJsonDocument::fromJson(frame).object();
    const QString type = message["type"].toString();
    // Said is emptied first, or the lines sent again would stand in the list twice.
    if (type == "joined") {
        // The server sends the table's last lines again.
        Said.clear();
        ShowLines();
    } else if (type == "watchers") {
        const int count = message["count"].toInt();
        Watchers->setText(count == 0   ? QString("Nobody watches")
                          : count == 1 ? QString("1 person watches")
                                       : QString("%1 people watch").arg(count));
    } else if (type == "talk") {
        // A seat of 0, or none, means a watcher spoke: seat 2 gives "s2", seat 0 with watcher 1
        // gives "w1". The letter keeps seat 1 and watcher 1 apart when muting.
        const int seat = message["seat"].toInt();
        TLine line;
        line.Speaker =
            seat ? QString("s%1").arg(seat) : QString("w%1").arg(message["watcher"].toInt());
        line.Name = message["name"].toString();
        line.Text = message["text"].toString();
        line.Phrase = message["phrase"].toBool();
        AddLine(line);
    }
}

void TTalkPanel::AddLine(const TLine& line) {
    Said.push_back(line);
    if (Said.size() > Kept) Said.erase(Said.begin());
    ShowLines();
}

// Muted speakers are skipped here and not removed from Said, so unmuting brings back their earlier
// lines that are still kept.
void TTalkPanel::ShowLines() {
    Lines->clear();
    for (const TLine& line : Said) {
        if (Muted.contains(line.Speaker)) continue;
        // A QListWidgetItem's text is plain text: nothing said becomes markup.
        auto* item = new QListWidgetItem(line.Name + ": " + line.Text, Lines);
        if (line.Phrase) {
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
        }
    }
    Lines->scrollToBottom();
}

void TTalkPanel::Refused(const QString& reason) {
    Notice->setText(reason);
}

// The exchange sets Shown and returns its old value, so later calls end here until Clear resets
// it.
void TTalkPanel::ShowOnce(QWidget* window) {
    if (std::exchange(Shown, true)) return;
    ShowBeside(window);
}

void TTalkPanel::Clear() {
    Shown = false;
    Said.clear();
    Notice->clear();
    Watchers->setText("Nobody watches");
    ShowLines();
}

void TTalkPanel::SetMuted(const QString& speaker, bool muted) {
    if (muted)
        Muted.insert(speaker);
    else
        Muted.remove(speaker);
    ShowLines();
}

// Lists speakers in the order of their first kept line. The name is overwritten by each later
// line, so a speaker who changed names appears once, under the latest.
void TTalkPanel::FillMuteMenu() {
    QMenu* menu = MuteButton->menu();
    menu->clear();
    QStringList speakers;
    QHash<QString, QString> names;
    for (const TLine& line : Said) {
        if (!names.contains(line.Speaker)) speakers << line.Speaker;
        names[line.Speaker] = line.Name;
    }
    // A muted speaker whose lines have all dropped out of Said must still be listed, or there
    // would be no way here to unmute them. With no name left, the entry shows the key, such as
    // "s2".
    for (const QString& speaker : Muted)
        if (!names.contains(speaker)) speakers << speaker;
    if (speakers.isEmpty()) menu->addAction("Nobody has said anything yet")->setEnabled(false);
    for (const QString& speaker : speakers) {
        QAction* action = menu->addAction(names.value(speaker, speaker));
        action->setCheckable(true);
        // Set before the connection below, so that ticking an already muted speaker does not call
        // SetMuted while the menu is being filled.
        action->setChecked(Muted.contains(speaker));
        connect(action, &QAction::toggled, this,
                [this, speaker](bool on) { Guarded([&] { SetMuted(speaker, on); }); });
    }
}

// Read from the list widget and not from Said, so it gives what is really drawn, muting included.
QStringList TTalkPanel::ShownLines() const {
    QStringList shown;
    for (int i = 0; i < Lines->count(); ++i)
        shown << Lines->item(i)->text();
    return shown;
}

QString TTalkPanel::WatchersText() const {
    return Watchers->text();
}

void TTalkPanel::ShowBeside(QWidget* window) {
    if (!window) {
        hide();
        return;
    }
    const QRect frame = window->frameGeometry();
    QPoint at(frame.right() + 8, frame.top());
    if (const QScreen* screen = window->screen()) {
        const QRect room = screen->availableGeometry();
        // Pulls the panel back when it would pass the screen's right edge: 340 wide at x 1700,
        // with room from 0 to 1919, it moves to 1579. On a screen narrower than the panel the left
        // edge wins.
        if (at.x() + width() > room.right()) at.setX(std::max(room.left(), room.right() - width()));
    }
    move(at);
    show();
}
