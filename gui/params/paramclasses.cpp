// The object-table rows of the parameter windows' own classes. Apart from the model's headers:
// the toolkit's object table declares a user-data record of its own under the model's name.
#include "gui/params/dataedit.h"
#include "gui/params/pg.h"
#include "gui/params/tpwindow.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/objtable.h"

void RegisterParameterClasses() {
    ZRegisterObjectClass(PGT_ZONE_FILE_BOX, ZoneFileComboBox::New);
    ZRegisterObjectClass(PGT_POPUP_BUTTON, POPUP_BUTTON::New);
    ZRegisterObjectClass(PGT_IMPORTED_CURVE, DTUI_IMPORTED_CURVE::New);
    ZRegisterObjectClass(PGT_PG, PG::New);
    ZRegisterObjectClass(PGT_VIEW, DTUI_VIEW::New);
    ZRegisterObjectClass(PGT_DEPTHS, DTUI_DEPTHS::New);
    ZRegisterObjectClass(PGT_POINTS, DTUI_POINTS::New);
}
