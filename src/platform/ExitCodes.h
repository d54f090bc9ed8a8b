#pragma once
// The exit codes of voru, voru-player and voru-server, in one place: each
// program's --help and README give the ones it uses, with these numbers.

// Done: the games asked for were played, or the program was stopped by a
// signal when it had no count of games to play.
inline constexpr int ExitDone = 0;
// A failure: of the game file, the card set, the server or its store, a
// refusal of the server, a connection that could not be had again.
inline constexpr int ExitFailure = 2;
// The window found no display to show itself on: not the usage error's 64,
// the command was right, the place it ran in is not.
inline constexpr int ExitNoDisplay = 2;
// The game ended because another player left.
inline constexpr int ExitLeft = 3;
// The game was stopped because a step broke the rules.
inline constexpr int ExitStoppedGame = 4;
// Bad arguments; the usage is printed.
inline constexpr int ExitUsage = 64;
// Stopped by a signal before the games asked for were played.
inline constexpr int ExitStopped = 130;
