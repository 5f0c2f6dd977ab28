// The encoders round a value to its nearest step by adding a half step
// before cutting off, so an exact half goes up; the half is a float, as the
// radio tool always added it.
#pragma once

inline constexpr float half = 0.5f;
