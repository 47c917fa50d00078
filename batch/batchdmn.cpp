// The daemon dialogue on the server. Until it is kept here, a daemon message is answered as a type the
// server does not take, so that no daemon is given work the server cannot follow.
#include "batch/batchint.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"

int Server_Demon_Message(int /*socket*/, batch_header* reply, const char* sender) {
    batchint::trace(3072, "(Server_Make_Message) unknown type %d sent by %s\n", batch_header_get()->type,
                    sender ? sender : "?");
    batchsrv::state().peer = batchsrv::kPeerUnregistered;
    batch_header_clear(reply, 1);
    reply->type = TVK_REPLY_ERROR;
    reply->count = -31;
    return TVK_SERVER_SEND;
}
