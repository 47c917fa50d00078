// Requests of clients and daemons to the queue server. Each request is one connection: connect, send
// one message, read the one reply into the received-message record (batch_header_get).
//
// Results: 0 when the reply has been read (a TVK_REPLY_ERROR reply is 0 too, with the server's code in
// the record's count); -24 when no reply came in time; -13 protocol version; the transport's negative
// codes; -42 when a text does not fit its field. The connection is always closed again.
// seconds bounds the connect and the reply wait together; -1 waits without limit.
#pragma once

#include "batch/batchmsg.h"

// Roles of a requester.
constexpr int TVK_ROLE_DAEMON = 2;
constexpr int TVK_ROLE_CLIENT = 3;

// Sends the message to the queue server and waits for its reply.
int Client_Send_Message(batch_header* header, int role, int seconds);

// The execute table: n records filled one by one, then sent in one message.
int batch_request_begin(int n);
int batch_request_add(const char* command, const char* zone, const char* host, const char* output,
                      int priority, int start, int value, int flags, int display);
int batch_request_send(int seconds);
void batch_request_clear();
int batch_send_execute(const char* command, const char* zone, const char* host, const char* output,
                       int priority, int start, int value, int flags, int seconds, int display);

// Client requests. Zone directories are sent in their absolute form with their identity.
int batch_send_listhosts(int seconds);
// 1 when the server lists host among its daemons (or host is empty and the server lists any daemon);
// 0 when not; a failed exchange gives its result.
int batch_server_running(const char* host, int seconds);
int batch_send_listzones(int seconds);
int batch_send_listbyhost(const char* host, int seconds);
int batch_send_listbyzone(const char* zone, int seconds);
int batch_send_killzone(const char* zone, int kill_running, int seconds);
int batch_send_zoneontop(const char* zone, int seconds);
int batch_send_suspend(const char* task, const char* zone, int seconds);
int batch_send_resume(const char* task, const char* zone, int seconds);
int batch_send_debug_host(const char* host, int mask, int seconds);
int batch_send_debug_zone(const char* zone, int mask, int seconds);
int batch_send_killdemon(const char* host, int seconds);
int batch_send_killserver(int all, int seconds);

// Daemon messages; their texts are sent as given.
int batch_send_starting(int zones, int seconds);
int batch_send_ending(int seconds);
int batch_send_asksomething(int seconds);
int batch_send_ping(int seconds);
int batch_send_endtask(const char* task, const char* zone, const char* identity, int seconds);
int batch_send_acknowledge(const char* task, const char* zone, const char* identity, int seconds);
int batch_send_checkzone(const char* zone, const char* identity, int usable, int seconds);
// One reference per place; a missing list or entry gives an empty field.
int batch_send_register(const char* const* tasks, const char* const* zones, const char* const* identities,
                        int n, int seconds);
