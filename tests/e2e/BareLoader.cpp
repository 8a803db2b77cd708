// Loads the DLL named on its command line with a bare LoadLibraryW, by the
// default search order: its own folder first. It ends at once either way.

#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string name = argv[1];
    const std::wstring wide(name.begin(), name.end()); // the names are ASCII
    const HMODULE library = ::LoadLibraryW(wide.c_str());
    if (library != nullptr) {
        ::FreeLibrary(library);
    }
    return 0;
}
