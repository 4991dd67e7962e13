// Compiled into every test program of a sanitizer build, and into the game program, which the
// play tests run. Leaks of outside libraries that are not ours to mend: Pango's fontconfig font
// map drops a font list when it takes our configuration, and its start-up thread loads the
// default configuration it never frees; Mesa's software driver keeps a few allocations of a
// context past its destruction, which show only in a process whose game has been torn down.

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\nleak:swrast_dri.so\n";
}
