// Before the image leaves the program (saved, or sent to the radio), the
// channels and systems its counting leaves out are named on the help line.
#pragma once

#include "encoding/personality.h"

// When anything of p is left out: "<what> <the list>; type a key" on the
// help line, the error beep, and a key; then the caller goes on as before.
// what is how the records go missing ("Not saved: ").
void warn_left_out(const personality& p, const char* what);
