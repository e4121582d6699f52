// Under LeakSanitizer: fontconfig, which Qt loads for the message boxes, keeps a cache it never
// frees. Nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
