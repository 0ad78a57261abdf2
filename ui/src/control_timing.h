// What the toolkit's edits and lists share: the caret's blink, the id of a control's own scroll
// bar and the pixels one wheel notch scrolls.
#pragma once

inline constexpr unsigned kBlinkMilliseconds = 500;
inline constexpr int kScrollId = 1;
inline constexpr int kWheelStep = 5;
