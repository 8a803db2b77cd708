#pragma once
// Small questions to the system that the window asks: where the program
// lies, its version, and the user's decimal separator.

#include <string>

// The full path of the running executable; empty if the system does not say.
std::wstring ModulePath();

struct VersionNumbers {
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
};
// The file version of the executable's own version resource, read in place;
// zeros when the resource is missing.
VersionNumbers ResourceVersion();

// The decimal separator of the user's regional format as it is now, also
// after a change while the program runs; "." if it cannot be read.
std::wstring DecimalSeparator();
