// The program: the application object, the error box as the one error report,
// and the game window, until the window is closed.

#include "game/GameLocation.h"
#include "platform/ErrorReport.h"
#include "platform/ExitCodes.h"
#include "window/Application.h"
#include "window/OnlineDialog.h"
#include "window/Voru01.h"
#include "window/WindowOptions.h"
#include "window/ZoomedWindow.h"

#include <QLineEdit>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    // Read before the application starts, so --help and a mistyped option are
    // answered even where no screen can be had.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TParsedWindowOptions parsed = ParseWindowOptions(arguments);
    if (!parsed.Options) {
        std::fprintf(parsed.ExitCode == 0 ? stdout : stderr, "%s\n", qPrintable(parsed.Text));
        return parsed.ExitCode;
    }
    const QString noDisplay =
        NoDisplayProblem([](const char* name) { return QString::fromLocal8Bit(qgetenv(name)); });
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(noDisplay));
        return ExitNoDisplay;
    }
    TApplication app(argc, argv);
    SetErrorReporter(MessageBoxReporter());
    // A folder that cannot be used is told at New game; the window opens anyway.
    const QString programDir = QCoreApplication::applicationDirPath();
    const TGameDirChoice folder = ChooseGameDir(parsed.Options->Dir, programDir);
    TForm1 form1(nullptr, folder.Path, FindCardSetFile(folder.Path, programDir));
    if (parsed.Options->Pos) form1.move(*parsed.Options->Pos);
    form1.SetComputerLevel(parsed.Options->Level);
    form1.ComputersOnJoin = parsed.Options->Computers;
    // The window the player sees: the table in it, scaled by the zoom.
    TZoomedWindow window(&form1);
    window.show();
    // A link or --server: the window goes to that table (or to the dialog)
    // once it is shown, so a failure is said over it.
    const TTableAddress table = parsed.Options->Table;
    if (!table.Server.isEmpty())
        QTimer::singleShot(0, &form1, [&form1, table] {
            if (table.Code.isEmpty()) {
                form1.ShowOnlineDialog();
                if (form1.OnlineDialog)
                    form1.OnlineDialog->ServerEdit->setText(ServerAddressText(table.Server));
            } else {
                Guarded([&] { form1.PlayOnline(table); });
            }
        });
    return app.exec();
}
