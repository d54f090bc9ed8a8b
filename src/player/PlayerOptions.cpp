/*
 * Turns the arguments into a filled TPlayerOptions, or into a text and an exit code when there is
 * nothing to run; printing and exiting are left to the caller. The order is parse, help, the two
 * modes that only check something, then the values of a real run. Server options are first
 * gathered and then judged together, because whether one is allowed depends on the others. The
 * first problem found ends the reading, and its message is followed by the whole help text.
 */
#include "player/PlayerOptions.h"

#include "platform/ExitCodes.h"
#include "game/GameLocation.h"

#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

namespace {

// What is wrong with the options of a player at a game server.
QString ServerOptionsProblem(const TPlayerOptions& options) {
    const QString scheme = QUrl(options.Server).scheme();
    if (scheme != "ws" && scheme != "wss" && scheme != "voru")
        return "--server needs a ws://, wss:// or voru:// URL.";
    const bool linkNamesTable = scheme == "voru" && QUrl(options.Server).path().size() > 1;
    if (int(options.NewTable) + int(options.PlayNow) +
            int(!options.Table.isEmpty() || linkNamesTable) !=
        1)
        return "With --server give either --table (or a link with the table's code), "
               "--new-table or --play-now.";
    // 0 stands for "not given" here, since ParsePlayerOptions has already refused a typed value
    // below 1. What the next check adds in practice is the upper limit of 60.
    if (options.FillAfter != 0 && !options.PlayNow) return "--fill-after needs --play-now.";
    if (options.FillAfter < 0 || options.FillAfter > 60)
        return "--fill-after needs a whole number of seconds from 1 to 60.";
    if (options.Open && !options.NewTable) return "--open needs --new-table.";
    // Empty means the option was not given and passes. The comparison is exact, so "Easy" is
    // refused, and so is "random", which --level does accept.
    if (!options.TableLevel.isEmpty() && options.TableLevel != "easy" &&
        options.TableLevel != "normal" && options.TableLevel != "strong")
        return "--table-level needs one of easy, normal or strong.";
    for (const QString& level : options.Computers)
        if (level != "easy" && level != "normal" && level != "strong")
            return "--add-computer needs one of easy, normal or strong.";
    // A table seats three and this player takes one of the seats.
    if (options.Computers.size() > 2)
        return "A table has room for at most two computers beside this player.";
    // An empty string tells the caller that no problem was found.
    return {};
}

// The problem goes above the help text, with an empty line between them.
QString Usage(const QCommandLineParser& parser, const QString& problem) {
    return problem + "\n\n" + parser.helpText();
}
} // namespace

// Exactly one side of the result is filled: Options on success, Text otherwise. Options is set
// only right before a successful return, so a caller can test it alone and never sees half-read
// values.
TParsedOptions ParsePlayerOptions(const QStringList& arguments, const QString& programDir) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays Voru without a window: joins the game in the game folder's file \"Voru.rec\" "
        "and answers every step with the moves of a computer player of the level asked for, "
        "until it has played the games asked for or the game ends. Three players (windows or "
        "headless) make a game.\n"
        "Exit codes: 0 done (or stopped by a signal when no --games was given), 2 a failure "
        "of the game file or the card set (at a server: a refusal, a connection that could "
        "not be had again, or \"This table is no longer on the server.\"), 3 the game ended "
        "because another player left, 4 the game was stopped because a step broke the rules, "
        "64 bad arguments, 130 stopped by a signal before its games. With --replay: 0 the "
        "record holds, 2 it cannot be read or is no game record, 4 it breaks the rules.\n"
        "At the end it prints one line: games=N scores=T1,T2,T3 violations=V.");
    // A plain option rather than the parser's built-in help, so that asking for help comes back as
    // a result like any other outcome.
    const QCommandLineOption help({"h", "help"}, "Shows this help and exits.");
    const QCommandLineOption name("name",
                                  "The player's name in the game (required; at most 25 "
                                  "characters are kept).",
                                  "NAME");
    const QCommandLineOption games("games",
                                   "Leaves the game after N played games (a played game is a "
                                   "deal that was taken and scored; deals passed by all three do "
                                   "not count). All three players must be given the same N. "
                                   "0, the default: play until the game ends.",
                                   "N");
    const QCommandLineOption seed("seed",
                                  "Seeds the shuffles and the moves, so a run can be repeated. "
                                  "Default: seeded from the clock.",
                                  "S");
    const QCommandLineOption dir("dir",
                                 "The game folder, holding \"Voru.rec\" and the card set "
                                 "\"Voru.Ini\". Default: the environment variable VORU_DIR; "
                                 "else the folder of this program when it may be written and "
                                 "the program is not installed; else the user's data folder "
                                 "(~/.local/share/voru).",
                                 "DIR");
    const QCommandLineOption checkDir("check-dir",
                                      "Checks that the game folder FOLDER gives the locks the "
                                      "game needs (an exclusive lock refused to a second open of "
                                      "the game file, a presence lock seen by another open), "
                                      "prints what it found and exits: 0 when it does, 2 with "
                                      "the reason when it does not. Plays nothing.",
                                      "FOLDER");
    const QCommandLineOption replay(
        "replay",
        "Checks the game record FILE (docs/game-record.md) against the rules, replaying every "
        "deal and move, prints its score rows (\"row N taker=T changes=C1,C2,C3 "
        "totals=S1,S2,S3\") and a last line \"deals=D rows=R totals=T1,T2,T3\", and exits: "
        "0 when it holds, 2 when it cannot be read or is no game record, 4 when it breaks the "
        "rules (the message names the deal and the move). Plays nothing.",
        "FILE");
    // The last argument is the default that value() returns when the option is absent. The number
    // is therefore always read from text, and an absent option passes the same check as a typed
    // one. It has to agree with the default in TPlayerOptions, which the early returns for
    // --replay and --check-dir leave in place.
    const QCommandLineOption pollMs("poll-ms",
                                    "Polls the game file every MS milliseconds "
                                    "(default 100).",
                                    "MS", "100");
    const QCommandLineOption level("level",
                                   "The computer player's strength: random (any move the rules "
                                   "allow), easy, normal or strong. Default: random.",
                                   "LEVEL", "random");
    const QCommandLineOption thinkMs("think-ms",
                                     "Waits MS milliseconds before each bid, lay-away and card, "
                                     "so that a person at the table can follow the play. "
                                     "Default: 0, moves at once.",
                                     "MS", "0");
    const QCommandLineOption outageMs("outage-ms",
                                      "Keeps the seat for up to MS milliseconds while the game "
                                      "file does not answer (default 30000); past that the "
                                      "player gives up with exit code 2.",
                                      "MS", "30000");
    const QCommandLineOption stats("stats", "Prints the number of polls and the time taken to "
                                            "standard error at the end.");
    // Playing at a game server.
    const QCommandLineOption server(
        "server",
        "Plays at the game server URL (ws://HOST:PORT, wss://HOST:PORT, or a "
        "table's link voru://HOST:PORT/CODE) instead of through the game file. A lost "
        "connection is had again and the seat taken back; when the server restarts (it says "
        "so), \"The server is restarting; reconnecting...\" is printed and it connects again "
        "at once.",
        "URL");
    const QCommandLineOption table("table", "With --server: joins the table of CODE.", "CODE");
    const QCommandLineOption newTable(
        "new-table", "With --server: makes a new table, prints \"table CODE LINK\" and joins it. A "
                     "player at a server prints \"seat N at table CODE\" when it sits.");
    const QCommandLineOption addComputer(
        "add-computer",
        "With --server: seats a computer of LEVEL (easy, normal or strong) "
        "at the table once this player sits; may be given twice.",
        "LEVEL");
    const QCommandLineOption caCert(
        "ca-cert", "With a wss:// server: trusts the certificate in FILE (PEM).", "FILE");
    const QCommandLineOption account(
        "account",
        "With --server: logs in with the account NAME (and the password in the first line of "
        "--password-file) before it sits, so its seat goes by the account's name; prints "
        "\"logged in as NAME\", or why not and plays as a guest.",
        "NAME");
    const QCommandLineOption passwordFile(
        "password-file", "With --account: the file whose first line is the password.", "FILE");
    const QCommandLineOption playNow(
        "play-now", "With --server: sits down at the server's open table that has waited longest "
                    "for a player, or opens one (Play now); it prints \"seat N at table CODE\" "
                    "when it sits, at once or when a computer's seat it takes is free.");
    const QCommandLineOption fillAfter(
        "fill-after",
        "With --play-now: computers take the table's empty seats after S seconds (1 to 60).", "S");
    const QCommandLineOption tableLevel(
        "table-level",
        "The level (easy, normal or strong) of the computers of the table --play-now opens or "
        "fills, or --new-table makes. Default: normal.",
        "LEVEL");
    const QCommandLineOption open("open", "With --new-table: the table is open, listed in the "
                                          "server's lobby for anyone to join.");
    const QCommandLineOption keepWarm(
        "keep-warm", "With --new-table or --play-now: a person away past the grace has a "
                     "computer play the seat until the person is back, rather than the game "
                     "ending.");
    // An option has to be in this list to be recognised and to appear in the help; one that is
    // only declared above is reported as unknown when typed.
    parser.addOptions({help, name, games, seed, dir, level, thinkMs, pollMs, outageMs, stats,
                       checkDir, replay, server, table, newTable, addComputer, caCert, account,
                       passwordFile, playNow, fillAfter, tableLevel, open, keepWarm});

    TParsedOptions result;
    // parse() only reports failure, where process() would print and end the program itself. It
    // fails on an unknown option or a missing value, and this comes before the help test, so
    // --help beside a misspelt option still gives the usage error.
    if (!parser.parse(arguments)) {
        result.Text = Usage(parser, parser.errorText());
        result.ExitCode = ExitUsage;
        return result;
    }
    // ExitCode keeps its 0, by which main sends this text to stdout rather than stderr.
    if (parser.isSet(help)) {
        result.Text = parser.helpText();
        return result;
    }
    // Fills the shared result and returns a copy, so that each check below can refuse in one
    // statement.
    auto bad = [&](const QString& problem) {
        result.Text = Usage(parser, problem);
        result.ExitCode = ExitUsage;
        return result;
    };
    if (!parser.positionalArguments().isEmpty())
        return bad("Unexpected argument: " + parser.positionalArguments().first());

    TPlayerOptions options;
    // The two checking modes return before --name is required and before the other values are
    // read, so a bad --games beside --replay goes unnoticed. With both modes given, --replay wins.
    if (parser.isSet(replay)) {
        options.Replay = parser.value(replay);
        result.Options = options;
        return result;
    }
    if (parser.isSet(checkDir)) {
        options.CheckDir = parser.value(checkDir);
        result.Options = options;
        return result;
    }
    if (!parser.isSet(name)) return bad("The option --name is required.");
    options.Name = parser.value(name);
    bool ok = true;
    if (parser.isSet(games)) {
        // toInt gives 0 for text that is no number or does not fit an int. Without the test of ok,
        // "--games abc" would become 0 and play until the game ends.
        options.Games = parser.value(games).toInt(&ok);
        if (!ok || options.Games < 0) return bad("--games needs a whole number of at least 0.");
    }
    if (parser.isSet(seed)) {
        // toUInt refuses negative and too large numbers. The seed is stored only when given, so a
        // typed 0 remains a real seed, distinct from none.
        const uint32_t value = parser.value(seed).toUInt(&ok);
        if (!ok) return bad("--seed needs a whole number from 0 to 4294967295.");
        options.Seed = value;
    }
    // Without --dir the value is empty, and the choice then falls back on programDir. This happens
    // before --server is looked at, so a folder problem is reported for a server run as well.
    const TGameDirChoice folder = ChooseGameDir(parser.value(dir), programDir);
    if (!folder.Problem.isEmpty()) return bad(folder.Problem);
    options.Dir = folder.Path;
    if (!ParseLevel(parser.value(level).toStdString(), options.Level))
        return bad("--level needs one of random, easy, normal or strong.");
    options.ThinkMs = parser.value(thinkMs).toInt(&ok);
    if (!ok || options.ThinkMs < 0) return bad("--think-ms needs a whole number of at least 0.");
    // Zero is refused here but allowed for --think-ms and --outage-ms: those are lengths of time
    // that may be nothing, while this is the interval between polls.
    options.PollMs = parser.value(pollMs).toInt(&ok);
    if (!ok || options.PollMs < 1) return bad("--poll-ms needs a whole number of at least 1.");
    options.OutageMs = parser.value(outageMs).toInt(&ok);
    if (!ok || options.OutageMs < 0) return bad("--outage-ms needs a whole number of at least 0.");
    options.Stats = parser.isSet(stats);
    options.Server = parser.value(server);
    options.Table = parser.value(table);
    options.NewTable = parser.isSet(newTable);
    // values() keeps every use in the order typed, so "--add-computer easy --add-computer strong"
    // gives both levels; value() would give only the last.
    options.Computers = parser.values(addComputer);
    options.CaCert = parser.value(caCert);
    options.Account = parser.value(account);
    options.PasswordFile = parser.value(passwordFile);
    // The two sides differ when just one of the options has a value, so both or neither pass.
    if (options.Account.isEmpty() != options.PasswordFile.isEmpty())
        return bad("--account and --password-file go together.");
    if (!options.Account.isEmpty() && options.Server.isEmpty())
        return bad("--account needs --server.");
    options.PlayNow = parser.isSet(playNow);
    // The lower limit has to be tested here, where a typed 0 can still be told from an absent
    // option. "--fill-after 0" stops at this point; "--fill-after 90" passes it and is refused by
    // ServerOptionsProblem.
    if (parser.isSet(fillAfter)) {
        options.FillAfter = parser.value(fillAfter).toInt(&ok);
        if (!ok || options.FillAfter < 1)
            return bad("--fill-after needs a whole number of seconds from 1 to 60.");
    }
    options.TableLevel = parser.value(tableLevel);
    options.Open = parser.isSet(open);
    options.KeepWarm = parser.isSet(keepWarm);
    // Runs after all the server fields are filled, since ServerOptionsProblem compares them with
    // each other. Without --server, an option that asks for a table is an error rather than being
    // ignored while the player joins through the game file.
    if (!options.Server.isEmpty()) {
        const QString problem = ServerOptionsProblem(options);
        if (!problem.isEmpty()) return bad(problem);
    } else if (!options.Table.isEmpty() || options.NewTable || !options.Computers.isEmpty() ||
               options.PlayNow) {
        return bad("--table, --new-table, --play-now and --add-computer need --server.");
    }
    result.Options = options;
    return result;
}
