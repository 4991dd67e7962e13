#pragma once
// What one datagram of the room's UDP port says: a score from the room's live score server
// ("<?,score,perfection,player id,x", the values kept as text), a message of another device of
// the room (a keyed archive of a dictionary with string keys and string or number values), or
// nothing sound.

#include <string_view>

#include "platform/foundation/NSDictionary.h"

struct PartyDatagram {
  enum class Kind { ServerScore, LocalMessage, Malformed };
  Kind kind = Kind::Malformed;
  // ServerScore: {"score", "perfection", "player_id"}; LocalMessage: the message.
  Ref<NSDictionary> dictionary;
};

PartyDatagram decodePartyDatagram(std::string_view bytes);
