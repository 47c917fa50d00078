// Socket transport of the batch queue and the server address.
#pragma once

#include <cstddef>

// Starts the socket layer once; later calls return 0.
int sock_startup();
// -12 when the layer was not started; else closes the socket unless it is -1 and clears the started flag.
int sock_cleanup(int socket);

// The local host name cut at the first '.', copied into the buffer (at most 128 bytes, always
// terminated) and cached. Returns the cached name, or nullptr (and "none" in the buffer) on failure.
const char* sock_host_name(char* buffer, std::size_t size);
// Names this process in its messages from now on (a daemon started under another name of its host).
// 0, or -42 when the name is empty or longer than 31 characters.
int sock_host_name_set(const char* name);

// One send or receive. On a socket error the error's name is printed and the result is -26 (send) or
// -25 (receive); otherwise the number of bytes (0 when the call would block).
int sock_send(int socket, const void* data, int length, int flags);
int sock_recv(int socket, void* buffer, int size, int flags);

// Prints the name of a socket error (an errno value) to standard output; direction is "send" or "recv".
void wsa_error_text(int code, const char* direction);

int sock_close(int socket);
// The error number of the last failed socket call.
int sock_last_error();

// Waits until the socket is readable; seconds < 0 waits without limit. 1 readable, 0 time-out, -1 error.
int sock_wait_readable(int socket, int seconds);

// The server's listening socket on the port, or a negative code.
int sock_listen(int port);

// A socket connected to host:port, retried every second until seconds have passed (-1: without limit).
// Role: 1 server, 2 daemon, 3 client (no effect on the connection). The socket or a negative code.
int sock_connect(const char* host, int port, int role, int seconds);

// Works out the server host and port from TVK_BATCH_SERVER, once per process. 0, or -42 when the
// host name is longer than 31 characters.
int batch_server_address();
const char* batch_server_host();
int batch_server_port();

// Forgets the started flag, the cached host name and the server address (tests).
void sock_state_reset();
