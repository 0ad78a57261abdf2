// For tests of the running seat client: when the environment names a state file, the main frame
// keeps in it what the customer sees (link, blinking, the call window's lines and badge, the chat
// window and its bubbles).
#pragma once

#include <string>

class CUIMainFrame;

// The "key=value" lines of what the frame's windows show.
std::string SeatStateText(CUIMainFrame& frame);
