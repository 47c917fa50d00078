// The kit's event record and the event codes that windows, managers and devices exchange.
#pragma once

#include <string>

namespace zkit {

class UI_WINDOW_OBJECT;

// Event codes. Negative codes are the kit's own requests and notices; positive ones are input,
// logical events and the program's own codes.
enum : int {
    E_NONE = -2,             // no event / nothing to do
    S_NO_WINDOW = -3,        // the window manager holds no window
    S_REFUSED = -7,          // refused, the loop goes on
    S_INITIALISE = -9,       // sent to a window when it is added, before S_CREATE
    S_CREATE = -10,          // the window is now on the screen
    S_CLOSE = -11,           // close the current window
    S_LEAVE_FIELD = -13,     // the current field is being left
    S_REDISPLAY = -17,       // draw the object again
    S_LOST_FOCUS = -20,      // the window or object is no longer current
    S_CHANGED = -201,        // children changed: lay out again
    S_SHOW_CURRENT = -304,   // make the current row visible
    S_ADD_OBJECT = -400,     // add the object in data, or make the window in data current
    S_SUBTRACT_OBJECT = -401,// take the object in data out
    D_OFF = -1000,           // device off
    D_ON = -1001,            // device on
    D_WAIT_CURSOR = -1202,   // cursor image: busy
    D_NORMAL_CURSOR = -1200, // cursor image: normal
    E_SYSTEM = 1,            // raw system message; rawCode holds the message
    E_KEY = 20,              // key pressed; key holds the value, shiftState the modifiers
    E_MOUSE = 30,            // mouse button change; rawCode holds buttons and modifiers
    E_TIMER = 70,            // timer tick
    L_EXIT = 1000,           // end the program
    L_SELECT = 1002,         // select / press
    L_CANCEL = 1010,         // leave a list without choosing
    L_CONTINUE = 1006,       // a list's "go on": nothing to do
    L_HELP = 1009,           // help requested
    L_DOUBLE_SELECT = 1012,  // double click
};

// Raw system messages (event type E_SYSTEM).
enum : int {
    SM_KEYDOWN = 0x100,
    SM_KEYUP = 0x101,
    SM_LBUTTONDOWN = 0x201,
    SM_LBUTTONUP = 0x202,
    SM_SETCURSOR = 0x20,
    SM_SETICON = 0x80,
};

// Key modifiers (shiftState of key events, low byte of a mouse raw code).
enum : int {
    S_SHIFT = 0x03,
    S_CTRL = 0x04,
    S_ALT = 0x08,
};

// Mouse raw code bits above the modifiers.
enum : int {
    M_LEFT = 0x0100,          // left button is down
    M_RIGHT = 0x0200,
    M_MIDDLE = 0x0400,
    M_LEFT_CHANGE = 0x1000,   // left button changed state
    M_RIGHT_CHANGE = 0x2000,
    M_MIDDLE_CHANGE = 0x4000,
};

// Key values of E_KEY: characters are their own code; the others are ours.
enum : int {
    K_BACKSPACE = 8,
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_F1 = 0x13B,
    K_F2 = 0x13C,
    K_F3 = 0x13D,
    K_F4 = 0x13E,
    K_F5 = 0x13F,
    K_F6 = 0x140,
    K_F7 = 0x141,
    K_F8 = 0x142,
    K_F9 = 0x143,
    K_F10 = 0x144,
    K_HOME = 0x147,
    K_PGUP = 0x149,
    K_UP = 0x148,
    K_LEFT = 0x14B,
    K_RIGHT = 0x14D,
    K_END = 0x14F,
    K_DOWN = 0x150,
    K_PGDN = 0x151,
    K_INSERT = 0x152,
    K_DELETE = 0x153,
};

// Modifier flags of a mouse click as list items read them (mouseFlags).
enum : int {
    MK_SHIFT = 0x4,
    MK_CONTROL = 0x8,
};

struct UI_EVENT {
    UI_EVENT() = default;
    explicit UI_EVENT(int code, void* eventData = nullptr) : type(code), data(eventData) {}

    int type = E_NONE;                   // event code
    int rawCode = 0;                     // system message, key value or mouse buttons | modifiers
    int key = 0;                         // key value of E_KEY
    int shiftState = 0;                  // modifiers of E_KEY (S_CTRL = 4)
    int mouseFlags = 0;                  // modifiers of a click (MK_CONTROL 8, MK_SHIFT 4)
    int column = 0;                      // position in cells
    int line = 0;
    void* data = nullptr;                // what the event is about (a window for S_ADD_OBJECT)
    std::string text;                    // payload kept with the event while it is queued
    UI_WINDOW_OBJECT* target = nullptr;  // when set, delivered to this object alone
};

}  // namespace zkit
