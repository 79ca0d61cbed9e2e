// Built into every program of the sanitizer build (RUNLINE_SANITIZE). Its leak check runs after a
// program has ended, when system libraries still hold memory they keep for the life of a thread or
// of the process: OpenSSL's per-thread state of the transfers' worker threads, the C++ runtime's
// thread-local registrations, the desktop bus and the font configuration of the Qt platform
// plugin. None of it is Runline's own, so the check leaves it out.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n"
           "leak:libstdc++.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
