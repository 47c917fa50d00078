/*
 * Checks that job texts too long for their fields are refused and that a failed submission leaves
 * nothing behind in the batch client. The second test calls the client's request functions
 * directly after the failure, because their state outlives the job list.
 */
#include "model/daemonjob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "batch/batchcli.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

TEST(DaemonJobs, TextsLongerThanTheirFieldsAreRefused) {
    testkit::CaptureReports reports;
    DAEMON_JOB job;
    ASSERT_EQ(job.SetTask("zrough 12"), 0);
    EXPECT_EQ(job.SetTask(std::string(80, 't').c_str()), -42);
    // A refused text leaves the earlier one in place.
    EXPECT_STREQ(job.Task(), "zrough 12");
    // The limit is exact: 255 characters fit, 256 do not.
    EXPECT_EQ(job.SetZoneDirectory(std::string(255, 'z').c_str()), 0);
    EXPECT_EQ(job.SetZoneDirectory(std::string(256, 'z').c_str()), -42);
    EXPECT_EQ(job.SetMachine(std::string(40, 'm').c_str()), -42);
    EXPECT_EQ(job.SetRequestText(std::string(39, 'o').c_str()), 0);
    EXPECT_TRUE(reports.error_contains("daemon task"));
}

TEST(DaemonJobs, AFailedSubmissionLeavesNoHalfFilledRequest) {
    testkit::InstallTree install;
    testkit::TempDir zone;
    zone.write("workzone.num", "abcdef01\n");
    // Nothing listens there: the exchange fails at once.
    testkit::ScopedEnv server("TVK_BATCH_SERVER", "127.0.0.1:1");
    {
        DAEMON_JOB_LIST empty;
        EXPECT_NE(empty.Submit(), 0) << "no jobs, no request";
    }
    {
        DAEMON_JOB_LIST list;
        for (int i = 1; i <= 2; ++i) {
            DAEMON_JOB job;
            ASSERT_EQ(job.SetTask(("zrough " + std::to_string(i)).c_str()), 0);
            ASSERT_EQ(job.SetZoneDirectory(std::filesystem::canonical(zone.path()).string().c_str()), 0);
            list.Add(job);
        }
        EXPECT_LT(list.Submit(), 0);
    }
    // The client takes a new request from its start.
    EXPECT_EQ(batch_request_begin(1), 0);
    EXPECT_EQ(batch_request_add("zrough 3", "/w/z", "", "", 0, 0, 0, 0, -2), 0);
    EXPECT_NE(batch_request_add("zrough 4", "/w/z", "", "", 0, 0, 0, 0, -2), 0) << "one record only";
    // The request would outlive this test, so it is emptied for whatever runs next.
    batch_request_clear();
}

}  // namespace
