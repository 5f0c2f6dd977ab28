// The choice of serial port, COM1 to COM4 (port numbers 0 to 3). A port is
// accepted only when it can really be opened, the same way the transfers
// open it.
#pragma once

// "COM1" to "COM4" into tmp_str (at least 5 characters): 0; 1 for a number
// above 3, tmp_str unchanged.
int get_com_port_string(char* tmp_str, unsigned com_port);

// Asks for the new port number in a dialog. 0: nothing changed (cancelled
// or not 1 to 4); 1: *com_port holds the new port; 2: the port could not be
// opened, after a message and a key, *com_port unchanged.
int change_com_port(unsigned short* com_port);
