/*
 * Checks the batch message format from both sides: encoding a header and its records into bytes,
 * and reading such bytes from a socket back into the shared header. The expected bytes are written
 * field by field with Wire, apart from the encoder, so both directions are held to the same
 * layout. sample_message pairs those bytes with an equal batch_header; the encoder tests compare
 * bytes, and the Lecture_Message tests send them through a LoopbackPair and compare fields.
 * Further tests cover refused input, array sizing and the transfer, path and string helpers.
 */
#include "batch/batchmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "batch/batchwire.h"
#include "peer.h"
#include "testkit/testkit.h"

using batchtest::Bytes;
using batchtest::Order;
using batchtest::Wire;

namespace {

// Sample records, written field by field in the order of the byte tables.
Wire& request_bytes(Wire& w) {
    // The six integers take 24 bytes and the texts 1229, so the three zero bytes bring the record
    // to 1256, a multiple of four.
    return w.i32(7).i32(2).i32(-5).i32(-2).i32(1000000001).i32(36000)
        .text("zrough 3", 128).text("/work/zone1", 1024).text("AB12CD34", 9).text("vm", 32)
        .text("qbatch.log", 36).zeros(3);
}
// One record is 1172 bytes: the task starts at offset 8, the zone at 136 and the identity at 1160.
// Like the other writers it returns the Wire it was given, so nested calls append several records
// in a row.
Wire& ref_bytes(Wire& w, std::string_view zone = "/work/zone1") {
    return w.i32(4).i32(1).text("curvemill 2", 128).text(zone, 1024).text("AB12CD34", 12);
}
// Here the texts come first and the two integers last, 1076 bytes in all.
Wire& host_zone_bytes(Wire& w, std::string_view zone = "/work/zone1") {
    return w.text("vm", 32).text(zone, 1024).text("AB12CD34", 12).i32(3).i32(-4);
}
Wire& status_ints(Wire& w) { return w.i32(1).i32(9).i32(4).i32(-7).i32(-2).i32(1000000002).i32(86400); }
Wire& status_bytes(Wire& w) { return status_ints(w).text("plungemill 5", 128); }
// The first 156 bytes equal a status record; the zone and its identity follow and make the record
// 1192 bytes long.
Wire& line_bytes(Wire& w) {
    return status_ints(w).text("plungemill 5", 128).text("/work/zone2", 1024).text("@@@@@@@@", 12);
}

batch_task_request sample_request() {
    batch_task_request r;
    r.priority = 7;
    r.flags = 2;
    r.value = -5;
    r.display = -2;
    r.submitted = 1000000001;
    r.start = 36000;
    std::strcpy(r.command, "zrough 3");
    std::strcpy(r.zone, "/work/zone1");
    std::strcpy(r.zone_id, "AB12CD34");
    std::strcpy(r.host, "vm");
    std::strcpy(r.output, "qbatch.log");
    return r;
}
batch_task_ref sample_ref() {
    batch_task_ref r;
    r.code = 4;
    r.value = 1;
    std::strcpy(r.task, "curvemill 2");
    std::strcpy(r.zone, "/work/zone1");
    std::strcpy(r.zone_id, "AB12CD34");
    return r;
}
batch_host_zone sample_host_zone() {
    batch_host_zone r;
    std::strcpy(r.host, "vm");
    std::strcpy(r.zone, "/work/zone1");
    std::strcpy(r.zone_id, "AB12CD34");
    r.a = 3;
    r.b = -4;
    return r;
}
// Status and line records share these field names without a common type, so a template fills both.
template <typename Line>
void fill_status(Line& r) {
    r.status = 1;
    r.priority = 9;
    r.flags = 4;
    r.value = -7;
    r.display = -2;
    r.submitted = 1000000002;
    r.start = 86400;
    std::strcpy(r.task, "plungemill 5");
}
batch_task_status sample_status() {
    batch_task_status r;
    fill_status(r);
    return r;
}
batch_task_line sample_line() {
    batch_task_line r;
    fill_status(r);
    std::strcpy(r.zone, "/work/zone2");
    std::strcpy(r.zone_id, "@@@@@@@@");
    return r;
}

// A message of each record kind with two records, as bytes of the given order and as a header.
struct Sample {
    int type;
    Bytes bytes;
    batch_header header;
};

// The bytes and the header must describe the same message, so a field changed in a writer above
// has to change in its sample function too. The count is 2 for each type, and a type outside
// kSampleTypes gets a header without records.
Sample sample_message(int type, Order order) {
    Sample s{type, {}, {}};
    Wire w(order);
    w.header(type, 2, "tester", 123456);
    batch_header_clear(&s.header, 1);
    s.header.type = type;
    s.header.count = 2;
    std::strcpy(s.header.host, "tester");
    s.header.time = 123456;
    switch (type) {
        case TVK_CMD_EXECUTE:
            request_bytes(request_bytes(w));
            s.header.requests = {sample_request(), sample_request()};
            break;
        case TVK_CMD_SUSPEND:
            ref_bytes(ref_bytes(w));
            s.header.refs = {sample_ref(), sample_ref()};
            break;
        case TVK_REPLY_LISTHOSTS:
            host_zone_bytes(host_zone_bytes(w));
            s.header.host_zones = {sample_host_zone(), sample_host_zone()};
            break;
        case TVK_REPLY_LISTBYHOST:
            line_bytes(line_bytes(w));
            s.header.lines = {sample_line(), sample_line()};
            break;
        case TVK_REPLY_LISTBYZONE:
            // The zone record comes once, ahead of the statuses, and is not part of the count: a
            // count of 2 means three records, 1076 + 2 * 156 = 1388 bytes of payload.
            status_bytes(status_bytes(host_zone_bytes(w)));
            s.header.host_zones = {sample_host_zone()};
            s.header.statuses = {sample_status(), sample_status()};
            break;
    }
    s.bytes = w.take();
    return s;
}

// One message type for each payload layout; other types reuse these layouts, so a new layout needs
// an entry here and a case in sample_message.
constexpr int kSampleTypes[] = {TVK_CMD_EXECUTE, TVK_CMD_SUSPEND, TVK_REPLY_LISTHOSTS, TVK_REPLY_LISTBYHOST,
                                TVK_REPLY_LISTBYZONE};

void expect_same(const batch_task_request& a, const batch_task_request& b) {
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.submitted, b.submitted);
    EXPECT_EQ(a.start, b.start);
    EXPECT_STREQ(a.command, b.command);
    EXPECT_STREQ(a.zone, b.zone);
    EXPECT_STREQ(a.zone_id, b.zone_id);
    EXPECT_STREQ(a.host, b.host);
    EXPECT_STREQ(a.output, b.output);
}
void expect_same(const batch_task_ref& a, const batch_task_ref& b) {
    EXPECT_EQ(a.code, b.code);
    EXPECT_EQ(a.value, b.value);
    EXPECT_STREQ(a.task, b.task);
    EXPECT_STREQ(a.zone, b.zone);
    EXPECT_STREQ(a.zone_id, b.zone_id);
}
void expect_same(const batch_host_zone& a, const batch_host_zone& b) {
    EXPECT_STREQ(a.host, b.host);
    EXPECT_STREQ(a.zone, b.zone);
    EXPECT_STREQ(a.zone_id, b.zone_id);
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.b, b.b);
}
template <typename Line>
void expect_same_status(const Line& a, const Line& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.priority, b.priority);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.display, b.display);
    EXPECT_EQ(a.submitted, b.submitted);
    EXPECT_EQ(a.start, b.start);
    EXPECT_STREQ(a.task, b.task);
}
void expect_same(const batch_task_status& a, const batch_task_status& b) { expect_same_status(a, b); }
void expect_same(const batch_task_line& a, const batch_task_line& b) {
    expect_same_status(a, b);
    EXPECT_STREQ(a.zone, b.zone);
    EXPECT_STREQ(a.zone_id, b.zone_id);
}
template <typename T>
void expect_same(const std::vector<T>& got, const std::vector<T>& want) {
    // Unequal sizes end the helper here, before the loop could index past the shorter vector. The
    // calls in the loop reach the overloads for single records, which have to be declared above
    // this template to be found.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) expect_same(got[i], want[i]);
}

// The received message lands in one header shared by the whole process. It is therefore
// initialised before each test, and the trace mask is put back to 0 afterwards so that later tests
// print nothing extra.
class LectureMessage : public ::testing::Test {
protected:
    void SetUp() override { batch_header_init(); }
    void TearDown() override { batch_trace_set(0); }
    // Refers to the shared header itself, so what it shows changes with the next Lecture_Message.
    batch_header& got() { return *batch_header_get(); }
};

}  // namespace

TEST(BatchWire, HeaderBytesOfALittleEndianSender) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = TVK_CMD_LISTHOSTS;
    h.count = 1;
    std::strcpy(h.host, "tester");
    std::uint8_t out[52];
    batchwire::encode_header(h, out);
    // The literal is split before 002 because those digits would otherwise be taken into the octal
    // escape \0. The length 16 is given since the text holds zero bytes: magic, type, count and
    // version, four bytes each. The host fills 32 bytes, six letters and 26 zeros, and the time
    // the last four, which makes 52.
    const std::string want = std::string("\x4B\x56\x52\x54\x0E\0\0\0\x01\0\0\0" "002\0", 16) + "tester" +
                             std::string(26, '\0') + std::string(4, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 52), want);
}

TEST(BatchWire, EveryRecordKindIsEncodedAtItsOffsets) {
    for (int type : kSampleTypes) {
        SCOPED_TRACE(type);
        Sample s = sample_message(type, Order::little);
        // encode_payload appends to the vector, so room for the header is made first and the
        // records land behind it.
        Bytes out(batchwire::kHeaderSize);
        batchwire::encode_header(s.header, out.data());
        ASSERT_EQ(batchwire::encode_payload(s.header, out), 0);
        EXPECT_EQ(out, s.bytes);
    }
}

TEST(BatchWire, TextsAreZeroFilledAndAlwaysTerminated) {
    batch_task_ref r;
    // The field is filled to its last byte, yet 127 letters and a zero must come out: the encoder
    // gives up the last byte for the terminator.
    std::memset(r.task, 'x', sizeof r.task);  // no terminator, garbage to the end
    std::memset(r.zone, 'y', sizeof r.zone);
    r.zone[3] = '\0';  // garbage after the terminator is not sent
    batch_header h;
    h.type = TVK_DMN_ENDTASK;
    h.count = 1;
    h.refs = {r};
    Bytes out;
    ASSERT_EQ(batchwire::encode_payload(h, out), 0);
    ASSERT_EQ(out.size(), 1172u);
    EXPECT_EQ(batchtest::text_at(out, 8, 128), std::string(127, 'x'));
    EXPECT_EQ(out[8 + 127], 0);
    EXPECT_EQ(batchtest::text_at(out, 136, 1024), "yyy");
    for (std::size_t i = 136 + 3; i < 1160; ++i) ASSERT_EQ(out[i], 0) << i;
}

// The count is checked against the array that belongs to the type, so records that do not exist
// are never read. A list by zone needs its single zone record even with a count of 0, while a type
// without payload may carry any count here.
TEST(BatchWire, ACountBeyondTheArraysIsRefused) {
    batch_header h;
    h.type = TVK_CMD_SUSPEND;
    h.count = 2;
    h.refs.resize(1);
    Bytes out;
    EXPECT_EQ(batchwire::encode_payload(h, out), -31);
    h.type = TVK_REPLY_LISTBYZONE;  // needs its zone record
    h.count = 0;
    EXPECT_EQ(batchwire::encode_payload(h, out), -31);
    h.type = TVK_CMD_LISTHOSTS;  // no payload: nothing to check
    h.count = 1;
    EXPECT_EQ(batchwire::encode_payload(h, out), 0);
}

// Both byte orders must give the same values, the magic included, which ends up in the form
// batch_magic returns. The arrays that a type does not use are compared as well: the sample leaves
// them empty, so records left over from the previous round would fail the size check.
TEST_F(LectureMessage, ReadsEveryRecordKindFromEitherByteOrder) {
    for (Order order : {Order::little, Order::big}) {
        for (int type : kSampleTypes) {
            SCOPED_TRACE(testing::Message() << type << (order == Order::big ? " big" : " little"));
            Sample s = sample_message(type, order);
            batchtest::LoopbackPair pair;
            pair.write(s.bytes);
            ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
            EXPECT_EQ(got().magic, batch_magic());
            EXPECT_EQ(got().type, type);
            EXPECT_EQ(got().count, 2);
            EXPECT_STREQ(got().host, "tester");
            EXPECT_EQ(got().time, 123456);
            expect_same(got().requests, s.header.requests);
            expect_same(got().refs, s.header.refs);
            expect_same(got().host_zones, s.header.host_zones);
            expect_same(got().statuses, s.header.statuses);
            expect_same(got().lines, s.header.lines);
        }
    }
}

// With a count of 0 the payload is still 1076 bytes long. A reader that skipped it would take the
// zone record for the next header.
TEST_F(LectureMessage, ListByZoneWithoutTasksCarriesOnlyTheZoneRecord) {
    Wire w(Order::big);
    host_zone_bytes(w.header(TVK_REPLY_LISTBYZONE, 0));
    batchtest::LoopbackPair pair;
    pair.write(w.bytes());
    ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
    ASSERT_EQ(got().host_zones.size(), 1u);
    EXPECT_EQ(got().host_zones[0].a, 3);
    EXPECT_TRUE(got().statuses.empty());
}

// In an error reply the count carries the error code. The version error -13 becomes the result of
// Lecture_Message itself, while another code such as -21 is a message read successfully, with the
// code left in the count. The version is judged before the type: unused type 202 gives -13 with an
// old version, whereas unused type 3 with the current one gives -31.
TEST_F(LectureMessage, ErrorRepliesAndVersions) {
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    } cases[] = {
        {"peer's version error", Wire().header(TVK_REPLY_ERROR, -13, "s", 0, std::string_view("001\0", 4)).take(),
         -13},
        {"error code", Wire().header(TVK_REPLY_ERROR, -21).take(), 0},
        {"old version", ref_bytes(Wire().header(TVK_CMD_SUSPEND, 1, "s", 0, std::string_view("001\0", 4))).take(),
         -13},
        {"version without terminator", Wire().header(TVK_REPLY_OK, 0, "s", 0, "0021").take(), -13},
        {"type 0", Wire().header(0, 0).take(), 0},
        {"unused type", Wire().header(3, 0).take(), -31},
        {"unused type, old version", Wire().header(202, 0, "s", 0, std::string_view("001\0", 4)).take(), -13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batchtest::LoopbackPair pair;
        pair.write(c.bytes);
        EXPECT_EQ(Lecture_Message(pair.mine, 5), c.result);
    }
    batchtest::LoopbackPair pair;
    pair.write(Wire().header(TVK_REPLY_ERROR, -21).take());
    ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
    EXPECT_EQ(got().count, -21);
    // The payload of an old-version message has been read all the same.
    pair.write(cases[2].bytes);
    ASSERT_EQ(Lecture_Message(pair.mine, 5), -13);
    EXPECT_STREQ(got().refs.at(0).task, "curvemill 2");
}

// The results tell the stages apart: -24 when no byte came, -25 when a message broke off, and -31
// when the header makes no sense. An old version stays -13 even if its payload is cut short. The
// fake clock lets the stalled cases run out of time without a real wait.
TEST_F(LectureMessage, MalformedInputIsRefusedWithoutHanging) {
    testkit::FakeClock clock;
    Bytes header = Wire().header(TVK_CMD_SUSPEND, 1).take();
    Bytes short_header(header.begin(), header.begin() + 20);
    Bytes short_payload = ref_bytes(Wire().header(TVK_CMD_SUSPEND, 1)).take();
    // Keeps the complete 52 byte header and 100 of the 1172 payload bytes, so the break falls
    // inside the record.
    short_payload.resize(52 + 100);
    Bytes old_short_payload =
        ref_bytes(Wire().header(TVK_CMD_SUSPEND, 1, "s", 0, std::string_view("001\0", 4))).take();
    old_short_payload.resize(52 + 100);
    Bytes garbage(52, 'G');
    struct Case {
        const char* name;
        Bytes bytes;
        bool close;
        int result;
    } cases[] = {
        {"nothing at all", {}, false, -24},
        {"peer closes after 20 header bytes", short_header, true, -25},
        {"peer stalls after 20 header bytes", short_header, false, -25},
        {"peer closes in the payload", short_payload, true, -25},
        {"peer stalls in the payload", short_payload, false, -25},
        {"old version, peer closes in the payload", old_short_payload, true, -13},
        {"garbage magic", garbage, false, -31},
        {"huge count", Wire().header(TVK_CMD_EXECUTE, 0x7FFFFFFF).take(), false, -31},
        {"count beyond the message limit", Wire().header(TVK_REPLY_LISTBYHOST, 20000).take(), false, -31},
        {"negative count", Wire().header(TVK_CMD_SUSPEND, -1).take(), false, -31},
        {"negative count of zone records", Wire(Order::big).header(TVK_REPLY_KILLZONE, -5).take(), false, -31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the shared header for each case; otherwise records from an earlier one could be
        // mistaken for arrays sized from a refused message.
        batch_header_init();
        batchtest::LoopbackPair pair;
        pair.write(c.bytes);
        // Left open, the connection looks like a peer that stalls, and the read has to end by its
        // time limit of 3 seconds instead of by end of stream.
        if (c.close) pair.close_peer();
        EXPECT_EQ(Lecture_Message(pair.mine, 3), c.result);
        // Nothing was sized from a refused message.
        if (c.result == -31) {
            EXPECT_TRUE(got().requests.empty() && got().refs.empty() && got().statuses.empty() &&
                        got().lines.empty());
        }
    }
}

// A text needs room for its zero byte: 31 letters fit a host field of 32, and 32 letters give -42.
// Refusal must not leave bytes behind, or the next read on the connection would start in the
// middle of a record.
TEST_F(LectureMessage, ATextThatFillsItsFieldIsRefusedAfterTheWholeMessage) {
    // Cut in its last byte, a directory or a command would name another zone or another program.
    auto header = [](Wire& w, std::size_t host) -> Wire& {
        return w.i32(0x5452564B).i32(TVK_CMD_SUSPEND).i32(1).text(std::string_view("002\0", 4), 4)
            .text(std::string(host, 'h'), 32).i32(0);
    };
    auto ref = [](Wire& w, std::size_t task, std::size_t zone, std::size_t id) -> Wire& {
        return w.i32(4).i32(0).text(std::string(task, 't'), 128).text(std::string(zone, 'z'), 1024)
            .text(std::string(id, 'i'), 12);
    };
    struct Case {
        const char* name;
        std::size_t host, task, zone, id;
        int result;
    } cases[] = {
        {"every text one byte short of its field", 31, 127, 1023, 11, 0},
        {"host", 32, 1, 1, 8, -42},
        {"task", 6, 128, 1, 8, -42},
        {"zone", 6, 1, 1024, 8, -42},
        {"identity", 6, 1, 1, 12, -42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        batchtest::LoopbackPair pair;
        Wire w;
        ref(header(w, c.host), c.task, c.zone, c.id);
        // A second message behind it: the refused one was read to its end.
        w.header(TVK_REPLY_OK, 7);
        pair.write(w.bytes());
        EXPECT_EQ(Lecture_Message(pair.mine, 5), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(got().host), std::string(31, 'h'));
            EXPECT_EQ(std::string(got().refs[0].zone), std::string(1023, 'z'));
        }
        // Succeeds only if the read before it took exactly 52 + 1172 = 1224 bytes, whether that
        // message was accepted or refused.
        ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
        EXPECT_EQ(got().count, 7);
    }
}

// A run of slashes and backslashes in any mixture becomes one slash, also at the start, so a share
// name loses its double prefix. A single slash at the end is kept.
TEST_F(LectureMessage, DirectoriesArriveWithSingleSlashes) {
    struct Case {
        const char* sent;
        const char* received;
    } cases[] = {
        {"C:\\work\\\\zone", "C:/work/zone"},
        {"\\\\srv\\share/\\zone\\", "/srv/share/zone/"},
        {"/work//zone", "/work/zone"},  // forward slashes alone are normalised too
        {"zone", "zone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        batchtest::LoopbackPair pair;
        Wire w;
        // Puts two messages into one buffer, a task reference and then a host and zone record, to
        // check the zone field of both layouts. Each is read by its own Lecture_Message call.
        host_zone_bytes(ref_bytes(w.header(TVK_CMD_SUSPEND, 1), c.sent).header(TVK_REPLY_LISTHOSTS, 1), c.sent);
        pair.write(w.bytes());
        ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
        EXPECT_STREQ(got().refs.at(0).zone, c.received);
        ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
        EXPECT_STREQ(got().host_zones.at(0).zone, c.received);
    }
}

TEST_F(LectureMessage, TracesTheReceivedTypeUnderItsBits) {
    Sample s = sample_message(TVK_REPLY_LISTHOSTS, Order::little);
    // Bit 1 turns on the line for a received message; bit 2 alone must leave the output empty.
    for (int mask : {0, 1, 2}) {
        batch_trace_set(mask);
        batchtest::LoopbackPair pair;
        pair.write(s.bytes);
        testing::internal::CaptureStdout();
        ASSERT_EQ(Lecture_Message(pair.mine, 5), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, mask == 1 ? "(C) recv 2 TVK_REPLY_LISTHOSTS from tester\n" : "") << mask;
    }
}

// The numbers after type and count are the expected sizes in the order of the fields above. A kill
// or list by zone has one zone record beside its counted statuses. A negative count gives empty
// arrays and success here, unlike a received one, which Lecture_Message refuses with -31.
TEST(InitialiserMessage, SizesTheArraysOfEachType) {
    struct Case {
        int type, count;
        std::size_t requests, refs, host_zones, statuses, lines;
    } cases[] = {
        {TVK_CMD_EXECUTE, 3, 3, 0, 0, 0, 0},         {TVK_DMN_REGISTER, 2, 0, 2, 0, 0, 0},
        {TVK_CMD_ZONEONTOP, 1, 0, 0, 1, 0, 0},       {TVK_REPLY_LISTBYHOST, 4, 0, 0, 0, 0, 4},
        {TVK_REPLY_KILLZONE, 2, 0, 0, 1, 2, 0},      {TVK_REPLY_LISTBYZONE, 0, 0, 0, 1, 0, 0},
        {TVK_CMD_EXECUTE, 0, 0, 0, 0, 0, 0},         {TVK_CMD_EXECUTE, -4, 0, 0, 0, 0, 0},
        {TVK_REPLY_OK, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.count);
        ASSERT_EQ(Initialiser_Message(c.type, c.count, 1), 0);
        const batch_header& h = *batch_header_get();
        EXPECT_EQ(h.requests.size(), c.requests);
        EXPECT_EQ(h.refs.size(), c.refs);
        EXPECT_EQ(h.host_zones.size(), c.host_zones);
        EXPECT_EQ(h.statuses.size(), c.statuses);
        EXPECT_EQ(h.lines.size(), c.lines);
    }
    // A value that stands for no message type is refused, as it has no array to size.
    EXPECT_EQ(Initialiser_Message(TVK_VERSION_ERROR, 1, 1), -31);
    EXPECT_EQ(Initialiser_Message(202, 1, 1), -31);
}

// The arrays are emptied and the magic is set even when the second argument is 0; the type then
// survives. With 1 the header falls back to an empty error reply of the current version, and the
// comparison over four bytes includes the terminator.
TEST(BatchHeader, ClearKeepsOrResetsTheFields) {
    batch_header h;
    h.type = TVK_CMD_EXECUTE;
    h.count = 3;
    h.time = 9;
    h.requests.resize(3);
    ASSERT_EQ(batch_header_clear(&h, 0), 0);
    EXPECT_EQ(h.magic, batch_magic());
    EXPECT_EQ(h.type, TVK_CMD_EXECUTE);
    EXPECT_TRUE(h.requests.empty());
    ASSERT_EQ(batch_header_clear(&h, 1), 0);
    EXPECT_EQ(h.type, TVK_REPLY_ERROR);
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.time, 0);
    EXPECT_EQ(std::memcmp(h.version, "002", 4), 0);
    EXPECT_EQ(batch_header_clear(nullptr, 1), -31);
}

// Writing to a connection the peer has closed raises SIGPIPE by default, which would end the test
// program, so reaching the checks is part of the result.
TEST(BatchTransfer, SendingToAClosedPeerFailsWithoutEndingTheProcess) {
    batchtest::LoopbackPair pair;
    pair.close_peer();
    Bytes big(1 << 20, 'x');
    int sent = 0;
    // The system may still accept data just after the peer has closed, so up to three sends of 1
    // MiB are tried until one reports an error.
    for (int i = 0; i < 3 && sent >= 0; ++i) sent = batch_send_all(pair.mine, big.data(), static_cast<int>(big.size()), 1);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_EQ(batch_send_all(pair.mine, big.data(), 0, 1), 0);
}

TEST(BatchTransfer, ReceiveLoopGathersPiecesAndStopsAtTheEnd) {
    batchtest::LoopbackPair pair;
    pair.write(Bytes{'a', 'b', 'c'});
    pair.write(Bytes{'d'});
    char buffer[8] = {};
    // The four bytes arrive in two writes, so one receive may bring just three and the loop has to
    // go on. The zeroed buffer supplies the terminator for the text comparison.
    EXPECT_EQ(batch_recv_all(pair.mine, buffer, 4), 4);
    EXPECT_STREQ(buffer, "abcd");
    pair.write(Bytes{'e', 'f'});
    pair.close_peer();
    // The end of the stream is not an error here: the bytes gathered so far are counted, 2 of the
    // 8 asked for.
    EXPECT_EQ(batch_recv_all(pair.mine, buffer, 8), 2);
}

TEST(BatchPath, NormaliseCollapsesSeparatorRuns) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a//b\\\\c", "a/b/c"}, {"\\x", "/x"}, {"\\/\\", "/"}, {"", ""}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        // The second argument is the longest text allowed, without its terminator, so a buffer of
        // 32 passes 31.
        ASSERT_EQ(batch_path_normalise(buffer, sizeof buffer - 1), 0);
        EXPECT_STREQ(buffer, c.out);
    }
    char text[] = "abcdef";
    // Six letters exceed a limit of 5 and fit a limit of 6.
    EXPECT_EQ(batch_path_normalise(text, 5), -42);
    EXPECT_EQ(batch_path_normalise(text, 6), 0);
}

// The terminator counts: "abcd" needs five bytes and is refused for a field of four, leaving the
// old text whole instead of a cut one. The size comes from the array, or is passed explicitly when
// the target is a pointer.
TEST(BatchStrcpy, CopiesOnlyWhatFits) {
    char field[4] = "old";
    EXPECT_EQ(batch_strcpy(field, "abcd"), -42);
    EXPECT_STREQ(field, "old");
    EXPECT_EQ(batch_strcpy(field, "abc"), 0);
    EXPECT_STREQ(field, "abc");
    EXPECT_EQ(batch_strcpy(field, nullptr), -31);
    EXPECT_EQ(batch_strcpy(nullptr, 4, "a"), -31);
}
