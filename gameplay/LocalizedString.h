#pragma once
// Texts shown to the player, looked up in the application's default string table with the
// English text as the key; a key the table lacks is shown as it is.

#include <string>
#include <string_view>

std::string localizedString(std::string_view english);
