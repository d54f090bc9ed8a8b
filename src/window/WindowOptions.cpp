/*
 * Turns the window's arguments into options, and tells from the environment whether a display can
 * be had. main calls both functions before it builds the application object, so neither may need
 * one. The options are gathered in a local and handed over in the last step; until then the
 * result's Options stay empty, which main takes as the sign to print Text and leave with ExitCode.
 * The checks stop at the first problem, so one message is shown at a time.
 */
#include "window/WindowOptions.h"

#include "platform/ExitCodes.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

TParsedWindowOptions ParseWindowOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Voru, a card game for three players who share one game folder: each runs one copy, "
        "and the copies meet in the folder's file \"Voru.rec\".");
    const QCommandLineOption help({"h", "help"}, "Shows this help and exits.");
    const QCommandLineOption dir(
        "dir",
        "The game folder, shared by the three players (on one machine, or a network folder "
        "with byte-range locks). Default: the environment variable VORU_DIR; else the folder of "
        "this program when it may be written and the program is not installed; else the "
        "user's data folder (~/.local/share/voru).",
        "FOLDER");
    const QCommandLineOption pos("pos", "Opens the window at X,Y on the screen.", "X,Y");
    const QCommandLineOption computers(
        "computers",
        "Adds N computer players (1 or 2) each time this window joins a game, so that one "
        "person can play at once. Default: none; the window offers to add them.",
        "N");
    const QCommandLineOption level("level",
                                   "The strength of the computer players: easy, normal or "
                                   "strong. Default: normal.",
                                   "LEVEL", "normal");
    const QCommandLineOption server(
        "server",
        "Plays at the game server at ADDRESS (host:port, ws://host:port or wss://host:port) "
        "instead of a game folder: with --table, at that table; else the dialog opens with it.",
        "ADDRESS");
    const QCommandLineOption table("table", "The code of the table to join at --server.", "CODE");
    parser.addOptions({help, dir, pos, computers, level, server, table});
    parser.addPositionalArgument(
        "link", "An invitation link voru://HOST:PORT/CODE: joins that table of that server.",
        "[link]");

    TParsedWindowOptions result;
    // Read before the application exists, the parser does not know the
    // program's name: the usage line gets it here.
    const QString program = QFileInfo(arguments.value(0, "voru")).fileName();
    // Two fallbacks: an empty argument list gives "voru" above, while a first argument that is
    // empty or ends in a slash has no file name and gets it here.
    const QString usage =
        parser.helpText().replace("<executable_name>", program.isEmpty() ? "voru" : program);
    // Leaves result.Options unset, so whatever was already read into options is dropped with it.
    auto bad = [&](const QString& problem) {
        result.Text = problem + "\n\n" + usage;
        result.ExitCode = ExitUsage;
        return result;
    };
    if (!parser.parse(arguments)) return bad(parser.errorText());
    // Asked before the values are checked: --help with --computers 9 still shows the help with
    // exit code 0. An unknown option has already failed in parse.
    if (parser.isSet(help)) {
        result.Text = usage;
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // The "://" only tells a link from a stray word; ParseTableLink judges the rest. Of several
    // arguments the second is named, a single wrong one is named itself.
    if (positional.size() > 1 || (!positional.isEmpty() && !positional.first().contains("://")))
        return bad("Unexpected argument: " + positional.value(positional.size() > 1 ? 1 : 0));
    TWindowOptions options;
    QString error;
    if (!positional.isEmpty()) {
        if (parser.isSet(server) || parser.isSet(table))
            return bad("Give a link, or --server and --table, not both.");
        if (!ParseTableLink(positional.first(), options.Table, error)) return bad(error);
    }
    if (parser.isSet(table) && !parser.isSet(server)) return bad("--table needs --server.");
    if (parser.isSet(server)) {
        // The server goes first because reading the table's code takes it as an input. Without
        // --table the code stays empty, and main then opens the dialog.
        if (!ParseServerAddress(parser.value(server), options.Table.Server, error))
            return bad(error);
        if (parser.isSet(table) &&
            !ParseTableInput(parser.value(table), options.Table.Server, options.Table, error))
            return bad(error);
    }
    options.Dir = parser.value(dir);
    // An empty Dir means the usual choice of folder, so an empty value given outright is refused
    // rather than taken for a missing option.
    if (parser.isSet(dir) && options.Dir.isEmpty()) return bad("--dir needs a folder.");
    if (parser.isSet(pos)) {
        // Five digits at most keep toInt within range, and a minus sign is allowed: "-20, 40"
        // becomes the point (-20, 40).
        const auto match = QRegularExpression("^\\s*(-?\\d{1,5})\\s*,\\s*(-?\\d{1,5})\\s*$")
                               .match(parser.value(pos));
        if (!match.hasMatch()) return bad("--pos needs two whole numbers: X,Y.");
        options.Pos = QPoint(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (parser.isSet(computers)) {
        bool ok = false;
        // Without the option Computers keeps its 0, but --computers 0 is refused.
        options.Computers = parser.value(computers).toInt(&ok);
        if (!ok || options.Computers < 1 || options.Computers > 2)
            return bad("--computers needs 1 or 2.");
    }
    // Runs without --level too, on the parser's default "normal". Random is a level of the program
    // but not one offered here.
    if (!ParseLevel(parser.value(level).toStdString(), options.Level) ||
        options.Level == TLevel::Random)
        return bad("--level needs one of easy, normal or strong.");
    result.Options = options;
    return result;
}

// The first variable that is not empty settles it; one set to an empty string counts as unset.
// Whether the named display answers is not tried.
QString NoDisplayProblem(const std::function<QString(const char* name)>& getEnv) {
    // A platform named outright (offscreen, vnc, xcb with its own display)
    // is the user's choice; Qt reports its own trouble with it.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!getEnv(name).isEmpty()) return QString();
    return "voru: there is no display to open the window on (neither DISPLAY nor "
           "WAYLAND_DISPLAY is set).\n"
           "Start it from a desktop session, or name a display, for example DISPLAY=:0 voru; "
           "over ssh, connect with ssh -X.";
}
