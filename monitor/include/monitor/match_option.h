// The command line of the console's second start mode (the updater's restart): "t", optionally
// after one "-" or "/", in any case.
#pragma once

bool MatchOption(const wchar_t* text);
