#pragma once
// Numbers typed by a person, on the command line or in an input script.

#include <string>

// The whole text as a finite decimal number from low to high; false for anything else.
bool readNumberText(const std::string& text, double low, double high, double& out);
