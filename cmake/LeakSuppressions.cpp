// Compiled into every test program of a sanitizer build. Leaks of outside libraries that are not
// ours to mend: Pango's fontconfig font map drops a font list when it takes our configuration, and
// its start-up thread loads the default configuration it never frees.

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\n"; }
