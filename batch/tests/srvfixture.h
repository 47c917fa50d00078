// Test helpers of the queue server: requests and references, the queue's order as a text, daemons
// registered in the tables, and one message exchanged with the server over a socket pair.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "peer.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace srvtest {

// An EXECUTE record; start 0 none, else as in the request.
batch_task_request request(const std::string& command, const std::string& zone = "/w/z1", int priority = 0,
                           int start = 0, const std::string& identity = "ID000001", int flags = 0,
                           const std::string& host = "");
batch_task_ref ref(int code, const std::string& task, const std::string& zone = "/w/z1",
                   const std::string& identity = "ID000001");

// The commands of the queue, head first, joined by blanks.
std::string queue_order();

// Registers a daemon without stand-by connection and sets its allowed count; its slot.
int add_demon(const std::string& host, int allowed = 20);

// Message bytes of a header and its records, and back.
batchtest::Bytes encode(const batch_header& h);
batch_header decode(const batchtest::Bytes& bytes);
// A header of this machine's order from the host.
batch_header header(int type, int count, const std::string& host = "client1");

// Sends the bytes to the server over a socket pair and returns the server's reply bytes; result is
// what Server_Make_Message returned.
batchtest::Bytes exchange(const batchtest::Bytes& request, int* result = nullptr);

// A fresh server under a fake clock; tables released afterwards.
class Server : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    testkit::InstallTree install_;
    testkit::ScopedEnv allow_{"TVK_BATCH_ALLOW", nullptr};
    testkit::TempDir conf_;
    testkit::ScopedEnv conf_env_{"TVKCONF", conf_.str().c_str()};
    testkit::FakeClock clock_{1000000000};
};

}  // namespace srvtest
