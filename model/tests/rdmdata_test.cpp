/*
 * Stores rest-material states, stock set-up and user data in a work zone, then reads them back,
 * mostly through a second object or straight from the records, so that a value kept only in memory
 * does not pass. The fixture adds a raw record reader and catches reports, which the over-long
 * value needs. The last test writes nothing: it fills user data from the configuration.
 */
#include "model/rdmdata.h"

#include <gtest/gtest.h>

#include "model/tests/zonefixture.h"

#include <string>

#include "model/status.h"
#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

struct ZoneData : ZoneFixture {
    std::string record(int key) {
        char text[256] = "";
        return zone_record_read(0, key, text, sizeof text) > 0 ? text : "<none>";
    }
    testkit::CaptureReports reports;
};

TEST_F(ZoneData, RestMaterialStatesLiveInKeyRE) {
    RDMINI_INFO init;
    EXPECT_EQ(init.ReadState(), WS_STATUSERROR);
    ASSERT_EQ(init.StoreState(WS_TOCALCULATE), 0);
    EXPECT_EQ(init.ReadState(), WS_TOCALCULATE);
    // ReadState also sets this field: 0 after reading WS_TOCALCULATE, 1 after WS_CALCULATED.
    EXPECT_EQ(init.initialised, 0);
    ASSERT_EQ(init.StoreState(WS_CALCULATED), 0);
    EXPECT_EQ(RDMRST_INFO().ReadState(), WS_CALCULATED) << "the reset reads the init's key";
    EXPECT_EQ(init.ReadState(), WS_CALCULATED);
    EXPECT_EQ(init.initialised, 1);
    // rec carries the search position from call to call, so a second record would leave it
    // positive. b starts at 7 so that the 0 must come from the read.
    int rec = 0, a = 0, b = 7;
    zone_re_get(rec, a, b);
    EXPECT_EQ(b, 0);
    zone_re_get(rec, a, b);
    EXPECT_LE(rec, 0) << "one record, rewritten";
    EXPECT_EQ(RDMSMG_INFO().ReadState(), WS_CALCULATED);
}

TEST_F(ZoneData, StockInitKeepsItsModeOffsetAndFiles) {
    VDBINI_INFO stock;
    EXPECT_EQ(stock.Load(), 0);
    EXPECT_EQ(stock.mode, 1) << "no record 50";
    EXPECT_EQ(stock.offset.Float(), 0.0f);

    stock.mode = 3;
    stock.offset = 1.5f;
    auto file = std::make_unique<ZPGFILE>();
    ASSERT_EQ(file->SetFromEnv("/stock/blank.brt"), 0);
    file->type = PGFT_BRUT;
    file->status = WS_CALCULATED;
    stock.files.Add(std::move(file));
    ASSERT_EQ(stock.Save(), 0);
    EXPECT_EQ(record(50), "3 1.500000 999");
    ASSERT_EQ(stock.Save(), 0) << "saved twice, still one file";

    VDBINI_INFO back;
    ASSERT_EQ(back.Load(), 0);
    EXPECT_TRUE(back.Equals(stock));
    ASSERT_EQ(back.files.Files().size(), 1u);
    ZPGFILE_LIST part;
    ASSERT_EQ(part.Load(), 0);
    EXPECT_TRUE(part.Files().empty()) << "stock files are no part geometry";

    EXPECT_EQ(back.ReadState(), WS_STATUSERROR);
    ASSERT_EQ(back.StoreState(WS_CALCERROR), 0);
    // The status in memory is spoilt on purpose: only a fresh read of the files can bring
    // WS_CALCULATED back. The stock's own state stays WS_CALCERROR beside it.
    back.files.Files()[0]->status = 0;
    EXPECT_EQ(back.ReadState(), WS_CALCERROR);
    EXPECT_EQ(back.files.Files()[0]->status, WS_CALCULATED) << "mode 3 re-reads the files";
}

TEST_F(ZoneData, UserDataRoundTripsWithoutBlanksOrCuts) {
    struct Case {
        const char* record;
        const char* name;
        const char* value;
    } const cases[] = {
        {"Operator  =  J. Smith  ", "Operator", "J. Smith"},
        {"  no separator  ", "no separator  ", "  no separator"},
        {"key=", "key", ""},
        {"=value", "", "value"},
        {"a=b=c", "a", "b=c"},
        {"  ", "", ""},
        {"caf\xe9\xa0=\xa0x", "caf\xe9\xa0", "\xa0x"},
    };
    // The first separator splits, so "a=b=c" gives "a" and "b=c". Without one, both functions
    // return the record, the name losing its leading blanks and the value its trailing ones. Byte
    // 0xa0 is not trimmed.
    for (const Case& c : cases) {
        EXPECT_STREQ(text_before_separator(c.record, "="), c.name) << c.record;
        EXPECT_STREQ(text_after_separator(c.record, "="), c.value) << c.record;
    }

    ZUSER_DATA data;
    ZUSER_ENTRY entry;
    ASSERT_EQ(entry.SetName("Customer"), 0);
    const std::string long_value(200, 'v');
    ASSERT_EQ(entry.SetValue(long_value.c_str()), 0);
    data.Add(entry);
    ASSERT_EQ(entry.SetName("Machine"), 0);
    ASSERT_EQ(entry.SetValue("DMU 50"), 0);
    data.Add(entry);
    ASSERT_EQ(data.Write(), 0);
    ASSERT_EQ(data.Write(), 0) << "rewritten, not added";
    ZUSER_DATA back;
    ASSERT_EQ(back.Read(), 0);
    ASSERT_EQ(back.Entries().size(), 2u);
    EXPECT_EQ(back.Entries()[0].Value(), long_value) << "a value past 127 characters comes back whole";
    EXPECT_STREQ(back.Entries()[1].Value(), "DMU 50");

    // One character past the limit. SetValue takes it and only Write refuses, whereas the long
    // name below is already refused by SetName.
    ASSERT_EQ(entry.SetValue(std::string(240, 'x').c_str()), 0);
    ZUSER_DATA too_long;
    too_long.Add(entry);
    EXPECT_EQ(too_long.Write(), 23);
    EXPECT_TRUE(reports.error_contains("longer than the 239"));
    EXPECT_EQ(entry.SetName(std::string(1024, 'n').c_str()), -42);
}

TEST_F(ZoneData, ANewZoneTakesTheUserInfoKeys) {
    ZCFG_DBASE config;
    ASSERT_EQ(config.Load("menu97.cfg"), 0);
    ZUSER_DATA data;
    // The blank entry must not stay in front: the list then starts with Operator.
    data.Add(ZUSER_ENTRY());
    data.SetNewZoneDefaults(config);
    ASSERT_EQ(data.Entries().size(), 3u);
    EXPECT_STREQ(data.Entries()[0].Name(), "Operator");
    EXPECT_STREQ(data.Entries()[2].Name(), "Customer");
    EXPECT_STREQ(data.Entries()[2].Value(), "");
}

}  // namespace
