#pragma once
// An SQLite VFS over the system's own that hands the writes of one commit to
// a WAL file to the system in one call.
//
// SQLite writes each frame of its write-ahead log in two calls (its header
// of 24 bytes, then the page), so a commit of ten pages costs twenty system
// calls before its sync. This VFS gathers the writes that follow each other
// in the file in memory and writes them at once: at the frame that commits
// a transaction (so a commit is in the file, as SQLite expects, before
// SQLite goes on, whatever its synchronous setting), or earlier when SQLite
// reads, syncs, truncates or asks the size of the file, or writes anywhere
// else. Every other file (the database, its shared memory, a journal) is the
// system VFS's own, untouched.

// The name to open a database with (sqlite3_open_v2's last argument); the
// VFS is registered at the first call. Null if SQLite has no default VFS.
const char* SqliteWalGatherVfs();
