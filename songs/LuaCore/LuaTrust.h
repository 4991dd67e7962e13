#pragma once
// How far a script state is trusted, fixed when its host is made.
//
// Scripts of the application bundle get every library and every class. Scripts that arrive
// inside downloaded content run restricted: no io, os only for clock/date/time/difftime, no
// package, require, debug, dofile, loadfile, newproxy or setfenv, text chunks only, the bridge's
// metatables hidden, and only classes marked scriptable (and the values that cross as property
// lists) within reach.

enum class LuaTrust { Bundle, Downloaded };
