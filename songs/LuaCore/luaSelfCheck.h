#pragma once
// A quick proof that the script engine was built with single-precision numbers.

#include <string>

// Runs three expressions in a fresh interpreter and returns what they printed, one per line
// ("0.10000000149012", "16777216", "3" when the number type is right).
std::string luaSelfCheck();
