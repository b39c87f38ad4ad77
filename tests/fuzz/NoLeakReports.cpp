// Linked into the harnesses that need OpenGL only: Mesa and the X libraries keep allocations until
// the process ends, so leak reports there would name them, not the readers. The harnesses that
// need no OpenGL keep AddressSanitizer's leak detection on.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
