/*
 * Turns the steps given to Update into at most one call for each wait, and computes the chime in
 * memory instead of loading a sound. Update compares the step with the last one, asks InFront,
 * then runs Alert and, if the sound is on, Chime with the bytes of ChimeWav. By default these end
 * in PlayWav, which hands a temporary file to a separate player process. The menu action's check
 * mark is the sound setting while the program runs; toggling it writes the settings file.
 */
#include "window/TurnCall.h"

#include "platform/ErrorReport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace {
const QString SoundKey = "turn/sound";
constexpr int Rate = 22050;

// WAV numbers are little-endian, so the bytes are put in that order whatever the machine's own.
void Put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 2);
}

void Put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), 4);
}
} // namespace

TTurnCall::TTurnCall(QObject* parent, std::function<QWidget*()> shownIn)
    : QObject(parent), ShownIn(std::move(shownIn)) {
    Alert = [](QWidget* window) { QApplication::alert(window); };
    Chime = [this](const QByteArray& wav) { PlayWav(wav); };
}

void TTurnCall::AddSetting(QMenu* menu, std::function<QString()> settingsFile) {
    SoundAction = menu->addAction("Sound at your turn");
    SoundAction->setObjectName("TurnSoundAction");
    SoundAction->setCheckable(true);
    SoundAction->setToolTip("A short chime when the game waits for you while the window is "
                            "not in front");
    connect(SoundAction, &QAction::toggled, this, [settingsFile](bool on) {
        Guarded([&] { QSettings(settingsFile(), QSettings::IniFormat).setValue(SoundKey, on); });
    });
    LoadSetting(settingsFile());
}

void TTurnCall::LoadSetting(const QString& settingsFile) {
    if (!SoundAction) return;
    // Without this, setChecked would emit toggled, and merely loading the setting would write it
    // to the settings file.
    const QSignalBlocker quiet(SoundAction);
    SoundAction->setChecked(
        QSettings(settingsFile, QSettings::IniFormat).value(SoundKey, false).toBool());
}

bool TTurnCall::SoundOn() const {
    return SoundAction && SoundAction->isChecked();
}

// With no window there is nothing to call for, so that counts as being in front.
bool TTurnCall::InFront() const {
    QWidget* window = ShownIn ? ShownIn() : nullptr;
    return !window || (window->isActiveWindow() && !window->isMinimized());
}

void TTurnCall::Update(TStep step) {
    // A wait is called once: the same step drawn again (another seat's OK,
    // a redraw after a reconnection) is the same wait.
    if (step == TStep::None) {
        FCalledFor = TStep::None;
        return;
    }
    if (step == FCalledFor) return;
    // Noted before the check of the window: a wait that began in front is not called later when
    // the window goes behind. PlayCard, None, PlayCard are two waits, as None resets the memory.
    FCalledFor = step;
    if (InFront()) return;
    ++FCalls;
    if (Alert) Alert(ShownIn());
    if (SoundOn() && Chime) Chime(ChimeWav());
}

QByteArray TTurnCall::ChimeWav() {
    // Two notes a fifth apart, each struck and dying away, as a bell would.
    struct TNote {
        double Hz;
        double Seconds;
    };
    constexpr TNote notes[] = {{880.0, 0.12}, {1320.0, 0.22}};
    QByteArray samples;
    for (const TNote& note : notes) {
        const int count = int(note.Seconds * Rate);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / Rate;
            // The rise over the first 5 ms avoids a click at the start of a note: at 2.5 ms the
            // factor is 0.5. With the 0.35 below, a sample stays within about 11468, well inside
            // 16 bits.
            const double attack = std::min(1.0, t / 0.005);
            const double decay = std::exp(-t * 14.0);
            const double value =
                0.35 * attack * decay * std::sin(2.0 * std::numbers::pi * note.Hz * t);
            Put16(samples, quint16(qint16(std::lround(value * 32767.0))));
        }
    }
    QByteArray wav = "RIFF";
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data chunk's header make 36. The notes have 2646 and 4851 samples, 14994 bytes, so 15030
    // is written.
    Put32(wav, quint32(36 + samples.size()));
    wav += "WAVEfmt ";
    Put32(wav, 16);
    Put16(wav, 1); // PCM
    Put16(wav, 1); // mono
    Put32(wav, Rate);
    // Bytes per second: one channel of 2-byte samples, 44100. The next two fields are the bytes
    // per sample frame and the bits per sample.
    Put32(wav, Rate * 2);
    Put16(wav, 2);
    Put16(wav, 16);
    wav += "data";
    Put32(wav, quint32(samples.size()));
    return wav + samples;
}

void TTurnCall::PlayWav(const QByteArray& wav) {
    // The desktop's own player of sound files, whichever of the usual ones
    // is there: the window needs no sound library of its own. Without any,
    // the desktop's bell.
    QString player;
    for (const char* name : {"pw-play", "paplay", "aplay"}) {
        player = QStandardPaths::findExecutable(name);
        if (!player.isEmpty()) break;
    }
    if (player.isEmpty()) {
        QApplication::beep();
        return;
    }
    // One file for the program's life, gone with it.
    static QPointer<QTemporaryFile> file;
    // Written at the first call and reused after it, which fits because ChimeWav gives the same
    // bytes each time. The flush matters: the player opens the file by name and would miss bytes
    // still in the buffer. After a failure the pointer is null, so the next call tries again.
    if (!file) {
        file = new QTemporaryFile(qApp);
        file->setFileTemplate(QDir::tempPath() + "/voru-chime-XXXXXX.wav");
        if (!file->open() || file->write(wav) != wav.size() || !file->flush()) {
            delete file;
            file = nullptr;
            QApplication::beep();
            return;
        }
    }
    QStringList arguments;
    if (player.endsWith("aplay")) arguments << "-q";
    // Started detached, so the window does not wait for the chime to end.
    QProcess::startDetached(player, arguments << file->fileName());
}
