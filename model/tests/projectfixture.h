// A fresh installation and a directory for work zones, with the configuration database loaded
// and TVKZONE given back afterwards; helpers that build a work zone's items and describe a
// project as text, so that two projects compare line by line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zwzitem.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

struct ProjectFixture : testing::Test {
    ProjectFixture() {
        // The batch files call the tests' own procedure interpreter.
        const std::string config = install.file("config/menu97.cfg");
        std::string text = testkit::read_file(config);
        const std::string from = "INTERPRETER = shellrun01";
        text.replace(text.find(from), from.size(), "INTERPRETER = " + testkit::binary_dir() + "/model/zwzrun");
        testkit::write_file(config, text);
        zcfg_dbase().Load("menu97.cfg");
        EXPECT_EQ(string_table().Open("menu97-2.en"), 0);
        EXPECT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
    }
    ~ProjectFixture() override {
        reset_tp_command_config_for_tests();
        string_table() = STRING_TABLE();
        reset_zcfg_dbase_for_tests();
    }

    std::string zone_dir(const char* name = "wz") const { return root.file(name) + "/"; }

    // A toolpath item of the type with a comment of its own.
    static ZWZ_ITEM* toolpath(int type, const char* comment, int item_type = ZWZ_TOOLPATH) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetDefaults(type, "", 1, kWildcardReal, kWildcardText);
        details->comment = comment;
        if (item_type == ZWZ_SUB_TOOLPATH) details->SetSubToolpath(1);
        return new ZWZ_ITEM(details, item_type, 1);
    }

    // Appended and numbered as the work-zone window does.
    static ZWZ_ITEM* append(ZPROJECT& project, ZWZ_ITEM* item) {
        project.List().Append(item);
        project.List().RenumberToolpaths();
        return item;
    }

    static std::string describe(const ZPROJECT& project);

    testkit::ScopedEnv tvkzone{"TVKZONE", nullptr};
    testkit::InstallTree install;
    testkit::TempDir root;
    testkit::FreshState fresh;
    testkit::CaptureReports reports;
};

// Every item's line and record, the details, the configuration and the part geometry.
inline std::string ProjectFixture::describe(const ZPROJECT& project) {
    std::string text = std::string("mode ") + std::to_string(project.Mode()) + "\n";
    for (const ZWZ_ITEM* item = project.List().First(); item; item = item->Next()) {
        text += std::string(item->Write()) + "\n";
        if (const ZM_TOOLPATH_DETAILS* d = item->ToolpathDetails())
            text += "  type " + std::to_string(d->type) + " number " + std::to_string(d->Number()) + " comment " +
                    d->comment + " tol " + std::to_string(d->tol.Float()) + " stock " +
                    std::to_string(d->stock.Float()) + " state " +
                    std::to_string(item->OperationFlags(ZOT_TP_CALC)) + "\n";
    }
    const ZPROJECT_DETAILS& details = project.Details();
    text += std::string("code ") + details.Code() + " text " + details.Text() + " short " + details.ShortText() + "\n";
    for (const ZUSER_ENTRY& entry : details.UserData().Entries())
        text += std::string("user ") + entry.Name() + "=" + entry.Value() + "\n";
    text += std::string("data ") + project.Config().DataDir() + " scale " + std::to_string(project.Config().PartScale()) +
            " work " + project.Config().WorkFile() + "\n";
    text += std::string("pp ") + project.PpList().FileName() + "\n";
    if (const ZPARTGM* part = project.PartGeometry())
        for (const auto& file : part->files.Files()) text += std::string("file ") + file->Name() + "\n";
    return text;
}
