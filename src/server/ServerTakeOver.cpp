// The game server as another server's backup: a table of that server's
// sign, asked for here, makes this server claim the sign in the store and
// serve its tables from there.

#include "server/ServerTables.h"

void TServerTables::TakeOver(const QString& code) {
    // Only a code of nine signs begins with a server's sign (ABC-DEF-GHI).
    if (!TableStore || StoreLost || code.size() != 11 || Config.CodePrefix.isNull() ||
        Tables.count(code))
        return;
    const QString sign = code.left(1);
    if (sign == QString(Config.CodePrefix) || TakenSigns.contains(sign)) return;
    // Only for a table the store holds unfinished: a code made up by a
    // client claims no sign that no server has (which would keep that
    // sign's server from starting).
    QString error;
    TStoredTables asked;
    if (!TableStore->Load(code, asked, error) || asked.Tables.empty()) return;
    if (!TableStore->Claim(sign, error)) {
        Log(QString("cannot take prefix %1 over: %2").arg(sign, error));
        return;
    }
    TakenSigns.insert(sign);
    const int before = TableCount();
    if (!RestoreSign(sign, error)) {
        // The next player of the sign makes it try again.
        TakenSigns.remove(sign);
        Log(QString("took prefix %1 over but cannot load its tables: %2").arg(sign, error));
        return;
    }
    Log(QString("took prefix %1 over: %2 tables").arg(sign).arg(TableCount() - before));
}
