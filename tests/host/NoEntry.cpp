// A shared library that is not a plug-in: it exports something, but not "main".
#if defined(_WIN32)
extern "C" __declspec(dllexport) int notAPlugin() { return 1; }
#else
extern "C" __attribute__((visibility("default"))) int notAPlugin() { return 1; }
#endif
