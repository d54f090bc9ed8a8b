/*
 * Turns the command line into checked server settings, or into a text to print and an exit code.
 * Options are declared first, then parsed, then converted and checked one by one; the first
 * problem ends the work, so a user sees one complaint at a time. Settings gather in a local
 * TServerOptions that reaches the result only after the last check. The folder for the tables
 * falls back on the environment when the command line names none.
 */
#include "server/ServerOptions.h"

#include "platform/ExitCodes.h"
#include "server/Secrets.h"

#include <QCommandLineParser>
#include <QDir>

// A variable counts only when it holds an absolute path, so an unset or relative one falls through
// to the next choice.
QString DefaultStateDir() {
    // systemd's StateDirectory= names the folder it made for the service.
    const QString systemd = qEnvironmentVariable("STATE_DIRECTORY").section(':', 0, 0);
    // Used as it stands, without adding voru-server, since systemd made this folder for the
    // service alone. Of "/var/lib/a:/var/lib/b" only "/var/lib/a" is taken.
    if (systemd.startsWith('/')) return systemd;
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = xdg.startsWith('/') ? xdg : QDir::homePath() + "/.local/state";
    return base + "/voru-server";
}

// An option declared with a default value yields that text from value() when it is not given, so
// defaults pass through the same conversions and checks as typed values. These defaults also
// overwrite the initial values in TServerOptions, such as Port: changing one there alone has no
// effect here.
TParsedServerOptions ParseServerOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Hosts games of Voru over the internet: many tables at once, each dealt and refereed by "
        "the "
        "server, for players who connect with a WebSocket client (voru-player --server). It prints "
        "one line \"listening on URL\" when it is ready.\n"
        "Without --tls-cert and --tls-key it speaks plain WebSocket, and then only on a loopback "
        "address unless --allow-plain is given (for a server behind a TLS proxy).\n"
        "Every table is kept in a store, so a restart or a crash loses none: an SQLite database in "
        "the state folder (--state), or PostgreSQL (--store).\n"
        "Exit codes: 0 stopped by a signal, 2 it could not listen, read its certificate or open "
        "its store, 64 bad arguments.");
    const QCommandLineOption help({"h", "help"}, "Shows this help and exits.");
    const QCommandLineOption listen("listen", "The address to listen on (default 127.0.0.1).",
                                    "ADDRESS", "127.0.0.1");
    const QCommandLineOption port(
        "port", "The port to listen on; 0 lets the system pick (default 7350).", "PORT", "7350");
    const QCommandLineOption cert("tls-cert", "The server's certificate chain (PEM).", "FILE");
    const QCommandLineOption key("tls-key", "The private key of the certificate (PEM).", "FILE");
    const QCommandLineOption plain(
        "allow-plain", "Speaks plain WebSocket on any address (behind a proxy that speaks TLS).");
    const QCommandLineOption grace(
        "grace",
        "Keeps the seat of a lost connection SECONDS seconds for its player "
        "(default 120; fractions allowed).",
        "SECONDS", "120");
    const QCommandLineOption keepGames(
        "keep-games-days",
        "Keeps a finished game in which nobody with an account played DAYS days, then removes "
        "it (default 90).",
        "DAYS", "90");
    const QCommandLineOption pace(
        "computer-pace-ms",
        "The pause of a computer at a table before each of its moves (default 700).", "MS", "700");
    // Has no default value, so the code below asks isSet first and otherwise leaves Config.Workers
    // as TServerConfig sets it. The same goes for the seed, the public port and the code prefix.
    const QCommandLineOption workers(
        "workers",
        "The threads that think for the computers and search the hints, beside the one that "
        "serves the connections (default: the machine's cores but one, at least one).",
        "N");
    const QCommandLineOption seed(
        "seed", "For tests: deals from the seeded shuffle instead of the secure one.", "N");
    const QCommandLineOption maxTables("max-tables", "The most tables at once (default 10000).",
                                       "N", "10000");
    const QCommandLineOption maxConnections(
        "max-connections",
        "The most connections at once (default 20000; always fewer than the limit of open "
        "descriptors allows, which the server raises to the hard limit).",
        "N", "20000");
    const QCommandLineOption perAddress(
        "max-connections-per-address",
        "The most connections at once from one address (default 64; behind a proxy every "
        "player comes from the proxy's address).",
        "N", "64");
    const QCommandLineOption failedJoins(
        "max-failed-joins-per-minute",
        "Joins and resumes that find no seat one address may send in a minute (default 30).", "N",
        "30");
    const QCommandLineOption rate(
        "max-messages-per-second",
        "Messages per second a connection may send on average (default 20).", "N", "20");
    const QCommandLineOption newTables(
        "max-new-tables-per-minute", "New tables one address may ask for in a minute (default 30).",
        "N", "30");
    const QCommandLineOption publicHost("public-host", "The host named in the links of new tables.",
                                        "HOST");
    const QCommandLineOption publicPort(
        "public-port", "The port named in the links of new tables (behind a proxy, its port).",
        "PORT");
    const QCommandLineOption codePrefix(
        "code-prefix",
        "Begins every table code this server makes with SIGN (a digit or a letter but I, L, O "
        "and U), for a proxy that routes a code to its server by its first sign. The code then "
        "has nine signs.",
        "SIGN");
    const QCommandLineOption state(
        "state",
        "The folder of the tables' database (default $STATE_DIRECTORY under systemd, "
        "$XDG_STATE_HOME/voru-server, or "
        "~/.local/state/voru-server).",
        "DIR");
    const QCommandLineOption store(
        "store", "Keeps the tables in the PostgreSQL database of URL (postgresql://...).", "URL");
    const QCommandLineOption noStore(
        "no-store", "Keeps the tables in memory only: a restart ends every game (for tests).");
    const QCommandLineOption quiet("quiet", "Writes no log lines.");
    const QCommandLineOption stats(
        "stats", "Writes how long handling a message took (p50, p99) when stopped.");
    // An option has to be registered here, or in the call below, before parse runs; one that is
    // only declared would be reported as unknown when a user gives it.
    parser.addOptions({help,       listen, port,      cert,        key,        plain,
                       grace,      pace,   workers,   seed,        maxTables,  maxConnections,
                       perAddress, rate,   newTables, failedJoins, publicHost, publicPort,
                       codePrefix, quiet,  stats,     state,       store,      noStore});
    parser.addOption(keepGames);

    TParsedServerOptions result;
    // Fills the shared result and returns a copy of it. Options stays empty, which is how the
    // caller knows that the server must not start.
    auto bad = [&](const QString& problem) {
        result.Text = problem + "\n\n" + parser.helpText();
        result.ExitCode = ExitUsage;
        return result;
    };
    // parse only reports an error, where process would print it and end the program itself; the
    // caller keeps control of output and exit code.
    if (!parser.parse(arguments)) return bad(parser.errorText());
    // Comes before the checks of values, so "--help --port x" still shows the help with exit code
    // 0. An unknown option beside --help fails earlier, in parse.
    if (parser.isSet(help)) {
        result.Text = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return bad("Unexpected argument: " + parser.positionalArguments().first());

    TServerOptions o;
    // Takes a literal IPv4 or IPv6 address and looks up no names, so "localhost" is refused.
    if (!o.Address.setAddress(parser.value(listen))) return bad("--listen needs an IP address.");
    // Shared by the conversions below. Each one overwrites it, so it has to be tested before the
    // next conversion runs.
    bool ok = true;
    const uint portValue = parser.value(port).toUInt(&ok);
    // The upper bound guards the cast below: 65536 would wrap to port 0, which means "let the
    // system pick". Negative numbers already fail in toUInt.
    if (!ok || portValue > 65535) return bad("--port needs a number from 0 to 65535.");
    o.Port = quint16(portValue);
    o.CertFile = parser.value(cert);
    o.KeyFile = parser.value(key);
    // True when exactly one of the two is empty. An option given with an empty value counts as
    // missing.
    if (o.CertFile.isEmpty() != o.KeyFile.isEmpty())
        return bad("--tls-cert and --tls-key go together.");
    o.AllowPlain = parser.isSet(plain);
    if (o.CertFile.isEmpty() && !o.AllowPlain && !o.Address.isLoopback())
        return bad(
            "Plain WebSocket is only for a loopback address: give --tls-cert and --tls-key, or "
            "--allow-plain behind a proxy that speaks TLS.");
    const double graceSeconds = parser.value(grace).toDouble(&ok);
    if (!ok || graceSeconds < 0 || graceSeconds > 86400)
        return bad("--grace needs seconds from 0 to 86400.");
    // Fractions survive down to the millisecond: 1.5 becomes 1500. The limit of 86400 seconds
    // gives 86400000, which fits an int.
    o.Config.GraceMs = int(graceSeconds * 1000);
    // The value is stored before it is checked, here and below. That does no harm, because a
    // failed check returns without handing o on.
    o.Config.KeepGamesDays = parser.value(keepGames).toInt(&ok);
    if (!ok || o.Config.KeepGamesDays < 1 || o.Config.KeepGamesDays > 36500)
        return bad("--keep-games-days needs a whole number of days from 1 to 36500.");
    o.Config.ComputerPaceMs = parser.value(pace).toInt(&ok);
    if (!ok || o.Config.ComputerPaceMs < 0)
        return bad("--computer-pace-ms needs a whole number of at least 0.");
    if (parser.isSet(workers)) {
        o.Config.Workers = parser.value(workers).toInt(&ok);
        if (!ok || o.Config.Workers < 1 || o.Config.Workers > 1024)
            return bad("--workers needs a whole number from 1 to 1024.");
    }
    if (parser.isSet(seed)) {
        // Read as an unsigned 64-bit number, so seeds beyond the range of an int work and a
        // negative one is refused.
        const qulonglong s = parser.value(seed).toULongLong(&ok);
        if (!ok) return bad("--seed needs a whole number of at least 0.");
        o.Config.Seed = s;
    }
    o.Config.MaxTables = parser.value(maxTables).toInt(&ok);
    if (!ok || o.Config.MaxTables < 1)
        return bad("--max-tables needs a whole number of at least 1.");
    o.Config.MaxConnections = parser.value(maxConnections).toInt(&ok);
    if (!ok || o.Config.MaxConnections < 1)
        return bad("--max-connections needs a whole number of at least 1.");
    o.Config.MaxConnectionsPerAddress = parser.value(perAddress).toInt(&ok);
    if (!ok || o.Config.MaxConnectionsPerAddress < 1)
        return bad("--max-connections-per-address needs a whole number of at least 1.");
    o.Config.FailedJoinsPerMinute = parser.value(failedJoins).toInt(&ok);
    if (!ok || o.Config.FailedJoinsPerMinute < 1)
        return bad("--max-failed-joins-per-minute needs a whole number of at least 1.");
    // A double, so slow rates can be given: 0.5 means one message in two seconds on average.
    o.Config.MessagesPerSecond = parser.value(rate).toDouble(&ok);
    if (!ok || o.Config.MessagesPerSecond <= 0)
        return bad("--max-messages-per-second needs a number above 0.");
    // Allows two seconds' worth of messages at once, but at least 10, so that a low rate does not
    // choke a short flurry. A rate of 20 gives 40; a rate of 2 gives 10, not 4.
    o.Config.MessageBurst = std::max(2.0 * o.Config.MessagesPerSecond, 10.0);
    o.Config.NewTablesPerMinute = parser.value(newTables).toInt(&ok);
    if (!ok || o.Config.NewTablesPerMinute < 1)
        return bad("--max-new-tables-per-minute needs a whole number of at least 1.");
    o.Config.PublicHost = parser.value(publicHost);
    if (parser.isSet(publicPort)) {
        // Starts at 1, unlike --port: 0 is a request to the system when binding and could not be
        // dialled from a link.
        const uint publicPortValue = parser.value(publicPort).toUInt(&ok);
        if (!ok || publicPortValue < 1 || publicPortValue > 65535)
            return bad("--public-port needs a number from 1 to 65535.");
        o.Config.PublicPort = int(publicPortValue);
    }
    if (parser.isSet(codePrefix)) {
        const QString sign = parser.value(codePrefix);
        // The size is tested first because sign[0] may not be read from an empty string.
        if (sign.size() != 1 || !IsCodePrefix(sign[0]))
            return bad("--code-prefix needs one sign of a table code: a digit or a letter but I, "
                       "L, O and U.");
        // Stored as a capital, so a small letter that passed the check gives the same prefix as
        // its capital.
        o.Config.CodePrefix = sign[0].toUpper();
    }
    // Filled in even with --store or --no-store, so StateDir alone does not tell which store is
    // meant; StoreUrl and NoStore have to be looked at too.
    o.StateDir = parser.isSet(state) ? parser.value(state) : DefaultStateDir();
    o.StoreUrl = parser.value(store);
    o.NoStore = parser.isSet(noStore);
    // Asks isSet rather than StateDir, which is never left out: the default folder must not clash
    // with --no-store, only a folder the user named.
    if (o.NoStore && (parser.isSet(state) || parser.isSet(store)))
        return bad("--no-store goes with neither --state nor --store.");
    if (parser.isSet(state) && parser.isSet(store))
        return bad("--state and --store name two stores; give one.");
    // An empty URL would look the same as no --store at all in StoreUrl, and the tables would end
    // up in another store than the one asked for.
    if (parser.isSet(store) && o.StoreUrl.isEmpty()) return bad("--store needs a URL.");
    o.Config.Log = !parser.isSet(quiet);
    o.Config.Stats = parser.isSet(stats);
    // The one place where Options gets a value. ExitCode is 0 here and for --help alike, so a
    // caller tells the two apart by Options.
    result.Options = o;
    return result;
}
