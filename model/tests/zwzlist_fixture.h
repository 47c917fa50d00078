// A work zone for the item list's tests: the configuration, the strings, the toolpath database
// and the installed post-processor list loaded, and builders of the items.
#pragma once

#include <string>

#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tests/zonefixture.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "helpers/units.h"
#include "model/wzdata.h"
#include "model/zwzitem.h"
#include "zonefiles/fileinfo.h"

struct ItemZone : ZoneFixture {
    // With an interpreter given, the configuration's INTERPRETER names it.
    explicit ItemZone(const std::string& interpreter = "") {
        // Records are read and written in the test's own zone directory from here on.
        fileinfo_set_dir(zone.str().c_str());
        wz_data_reset();
        if (!interpreter.empty()) {
            std::string cfg = testkit::read_file(install.file("config/menu97.cfg"));
            const std::size_t at = cfg.find("INTERPRETER =");
            // The text from the key up to the newline is replaced, so the other settings stay.
            // This has to come before the configuration is loaded below.
            cfg.replace(at, cfg.find('\n', at) - at, "INTERPRETER = " + interpreter);
            testkit::write_file(install.file("config/menu97.cfg"), cfg);
        }
        EXPECT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
        EXPECT_EQ(string_table().Open("menu97-2.en"), 0);
        EXPECT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
        EXPECT_EQ(installed.Load(), 0);
    }
    // These tables are global to the process; left as they are, they would carry one test's
    // configuration into the next.
    ~ItemZone() override {
        tvk::fileinfo_reset();
        fileinfo_reset_dir();
        string_table() = STRING_TABLE();
        reset_tp_command_config_for_tests();
        reset_units_for_tests();
        reset_zcfg_dbase_for_tests();
    }

    // The file number equals the number, as on a toolpath already stored. A test that wants a new
    // one sets the file number to 0 afterwards.
    static ZWZ_ITEM* toolpath(int number, int type = ZWZ_TOOLPATH) {
        auto* d = new ZM_TOOLPATH_DETAILS();
        d->SetType(204);
        d->SetNumber(number);
        d->SetFileNumber(number);
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        d->CopyPpTriple(&entry);
        return new ZWZ_ITEM(d, type, 1);
    }
    static ZWZ_ITEM* rest_limit(const char* name) {
        auto* limit = new RDMLIM_INFO();
        EXPECT_EQ(limit->SetName(name), 0);
        return new ZWZ_ITEM(limit, ZWZ_RST_LIMIT, 1);
    }

    // Lists get the address of this one; as a member it outlives the lists local to a test body.
    ZMPP_LIST installed;
    // Members are built before the constructor's body runs, so reports from its loads are captured
    // too.
    testkit::CaptureReports reports;
};

