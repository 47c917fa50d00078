// The object-table rows of the parameter windows' own classes. Apart from the model's headers:
// the toolkit's object table declares a user-data record of its own under the model's name.
#include "gui/params/pg.h"
#include "gui/params/tpwindow.h"
#include "gui/toolkit/objtable.h"

void RegisterParameterClasses() {
    ZRegisterObjectClass(PGT_POPUP_BUTTON, POPUP_BUTTON::New);
    ZRegisterObjectClass(PGT_PG, PG::New);
}
