// Any records, as the poll hands them to the game window: the window must
// redraw its table for every action without a crash, without an exception
// out of its handler, and without an error from painting.
//
// The input: byte 0 picks this copy's player number (1 + byte % 3), then come
// records of 164 bytes each, written in turn as the game file and read
// through the same sound-record check the poll uses; a record that fails it
// never reaches the window, as in play. For every sound record the window
// hears the action that the record holds for this player, as the poll would
// raise it. An input of exactly one record instead lets the window hear every
// action code in turn on that record: the window does not read the pending
// actions, so this is what a run of such records, one per action, would do.
// The whole window is painted after every action that changed it, as the
// screen would show it.
//
// Each input starts with the window not joined, as after a player left; as
// in play it hears nothing until an actJoined comes.
//
// links: voru_window

#include "FuzzSupport.h"
#include "game/CardSet.h"
#include "game/RecordCheck.h"
#include "window/Voru01.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

namespace {

QApplication* App = nullptr;
TForm1* Form = nullptr;
QImage* Screen = nullptr; // painted over again and again, not made anew

// Paints the whole window, every control of it, as the screen would show it.
void Paint() {
    Form->render(Screen);
}

// The order in which one record hears every code: joining first, the codes
// that change nothing among them, the leave last.
const int EveryCode[] = {actJoined, actNewDeal,   actDealt,    actTaken, actNextChoice, actIdle,
                         actTurn,   actTrickDone, ActionCount, 255,      actLeft};

QString GameFile() {
    return FuzzPath("Voru.rec");
}

// Reads a record through the poll's check; false when the check refuses it.
bool ReadThroughCheck(const QByteArray& record) {
    WriteWholeFile(GameFile(), record);
    try {
        Form->Voru1->ReadRecord();
        return true;
    } catch (const EBrokenRecord&) {
        return false;
    } catch (const std::exception& e) {
        Fail("reading a whole record raised", e.what());
    }
}

void Hear(int code) {
    try {
        Form->Voru1Action(Form->Voru1, TAction(code));
    } catch (const std::exception& e) {
        Fail("the window's handler raised", QString("action %1: %2").arg(code).arg(e.what()));
    }
}

// Back to the state of a window whose game has ended, from an empty record.
void StartNotJoined() {
    // A game stopped by the last input left the file: join again, as a player does.
    if (!Form->Voru1->Connected()) {
        Form->Voru1->Join("Fuzz");
        Form->Voru1->Timer()->stop();
    }
    TGameRecord empty{};
    for (TAction& action : empty.Actions)
        action = actIdle;
    if (!ReadThroughCheck(QByteArray(reinterpret_cast<const char*>(&empty), sizeof empty)))
        Fail("the empty record was refused");
    Hear(actLeft);
    Form->Seat.NewGame();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App = new QApplication(*argc, *argv);
    const QString builtSet = QDir(QCoreApplication::applicationDirPath()).filePath(CardSetFileName);
    QFile::remove(FuzzPath(CardSetFileName));
    if (!QFile::copy(builtSet, FuzzPath(CardSetFileName))) Fail("no card set beside the program");

    Form = new TForm1(nullptr, FuzzFolder().path());
    Check(Form->CardSetFault().isEmpty(), "the built card set cannot be dealt");
    Form->show();
    Form->Voru1->Join("Fuzz");
    // The target plays the poll's part itself.
    Form->Voru1->Timer()->stop();
    Screen = new QImage(Form->size(), QImage::Format_RGB32);
    // The first paint loads the fonts, which stay loaded for the process.
    Paint();
    return 0;
}

// The window and the application go before the process ends, as in the
// program: Qt hands its fonts back to fontconfig only then.
void FuzzTargetEnd() {
    delete Screen;
    Screen = nullptr;
    delete Form;
    Form = nullptr;
    delete App;
    App = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    TReportCapture reports;
    StartNotJoined();
    TVoru& voru = *Form->Voru1;
    const uint16_t me = uint16_t(1 + data[0] % 3);
    voru.HoldForTest(voru.Record(), me);

    const QByteArray records = Bytes(data + 1, size - 1);
    const qsizetype count = records.size() / qsizetype(GameRecordSize);
    bool joined = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (!ReadThroughCheck(records.mid(i * qsizetype(GameRecordSize), GameRecordSize))) continue;
        Check(voru.MyNumber() == me, "reading the record changed the player number");
        if (count == 1) {
            for (int code : EveryCode) {
                // The table is painted before the leave clears it.
                if (code == actLeft) Paint();
                Hear(code);
                if (Form->Seat.Stopped()) break;
            }
            continue;
        }
        const TAction action = voru.Record().Actions[me];
        if (action == actIdle) continue;
        // A copy whose game has ended hears nothing before it joins again.
        if (!joined && action != actJoined) continue;
        Hear(action);
        joined = action != actLeft;
        Paint();
        // A step that breaks the rules ended the game: as in play, nothing
        // more is heard.
        if (Form->Seat.Stopped()) break;
    }

    Paint();
    // The one error a record may cause: a step no honest copy could make,
    // which stops the game and says so.
    for (const QString& message : reports.Messages)
        if (!message.startsWith("The game is stopped:") || !Form->Seat.Stopped())
            Fail("the window reported an error", message);
    return 0;
}
