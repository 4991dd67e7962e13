#pragma once
// The one source of "now" for dates and log lines: seconds since the reference date
// (2001-01-01 00:00:00 UTC). It reads the system clock; the run loop's Clock takes its place when
// time is virtual, so nothing else may read the system clock for the date.

using NSTimeInterval = double;

constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;  // the reference date, as Unix time

NSTimeInterval currentTimeIntervalSinceReferenceDate();
