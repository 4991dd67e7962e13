#pragma once
// Percent escaping of text for URLs and signatures: each UTF-8 byte that must be escaped becomes
// "%" and two upper-case hexadecimal digits.
//
// encodedURLString leaves the letters, the digits and ! $ ' ( ) * , - . ; @ _ ~ ; everything else
// (":", "/", "=", "?", "&", "+", space, "%", controls, non-ASCII) is escaped.
// encodedURLParameterString leaves only the letters, the digits, "-", ".", "_" and "~".

#include <string>
#include <string_view>

std::string encodedURLString(std::string_view text);
std::string encodedURLParameterString(std::string_view text);
