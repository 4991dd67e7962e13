#pragma once
// The one source of "now" for dates and log lines: seconds since the reference date
// (2001-01-01 00:00:00 UTC), read from the shared Clock, so that dates follow virtual time in tests.

using NSTimeInterval = double;

constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;  // the reference date, as Unix time

NSTimeInterval currentTimeIntervalSinceReferenceDate();
