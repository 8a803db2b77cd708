// A DLL that a test loads into another process (the tool, its encoder) to
// read that process's shutdown parameters, which only the process itself can
// ask for: its one function runs there as a thread and returns the level in
// the low 16 bits and the flags above them, or all bits set on failure. Its
// name is exported undecorated (ShutdownLevelProbe.def).

#include <windows.h>

extern "C" DWORD WINAPI ReadShutdownParameters(void*) {
    DWORD level = 0;
    DWORD flags = 0;
    if (!::GetProcessShutdownParameters(&level, &flags) || level > 0xFFFF || flags > 0xFFFF) {
        return 0xFFFFFFFF;
    }
    return level | flags << 16;
}
