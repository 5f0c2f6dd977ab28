// Keys a terminal sends as sequences, given the scan codes the program's
// keyboard would have reported for them.
#pragma once

// The scan code of Alt with the key that types `ch` (a terminal sends Alt+key
// as ESC and the key), or -1 when the keyboard had no such Alt key. Upper and
// lower case letters give the same code; Enter, Tab and Backspace have codes
// of their own.
int alt_scan(int ch);

// The scan code of function key n as a terminal numbers them: 1 to 12 plain,
// 13 to 24 with Shift, 25 to 36 with Ctrl, 49 to 60 with Alt; -1 for the rest.
int function_key_scan(int n);
