// Loads the DLL named on its command line with a bare LoadLibraryW, the
// default search order: its own folder first. Exit code 0 once it is loaded.

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string name = argv[1];
    const std::wstring wide(name.begin(), name.end()); // the names are ASCII
    return ::LoadLibraryW(wide.c_str()) != nullptr ? 0 : 1;
}
