// zrccheck FILE...: checks window resource files against the program's object table and prints
// each finding as "file:line: finding". Exit 0 when every file is sound, 1 when not, 2 on usage.
#include <cstdio>

#include "gui/kit/storage.h"
#include "gui/toolkit/objtable.h"
#include "gui/toolkit/rescheck.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zrccheck FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const zkit::UI_STORAGE storage(argv[i]);
        const auto findings = ZCheckResources(storage, ZObjectTable());
        for (const std::string& finding : findings) std::printf("%s\n", finding.c_str());
        if (!findings.empty()) status = 1;
        else
            std::printf("%s: %zu windows, %zu bitmaps, %zu help contexts\n", argv[i], storage.WindowNames().size(),
                        storage.Bitmaps().size(), storage.HelpTopics().size());
    }
    return status;
}
