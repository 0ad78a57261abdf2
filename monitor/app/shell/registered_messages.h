// The window messages the console registers by name at start, so every part gets one number.
#pragma once

void RegisterConsoleMessages();
