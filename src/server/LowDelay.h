#pragma once
// Both ends of a game connection send each frame at once.

class QWebSocket;

// A state is one small frame that the players wait for: the gathering of
// small writes by TCP (Nagle's algorithm, meeting the peer's delayed
// acknowledgement) would cost up to 40 ms a move. Call once connected.
void SendAtOnce(QWebSocket* socket);
