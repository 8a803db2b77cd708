#pragma once
// Paths between the two sides of Wine, through Wine's own conversions: the
// drag helper is a Unix program and takes Unix paths.

#include <string>

// The Unix path of a Windows path under Wine (Z:\tmp\a b -> /tmp/a b); empty
// when not under Wine.
std::string UnixPathOf(const std::wstring& windowsPath);
// The Windows path Wine gives a Unix path (/usr/bin/python3 -> Z:\usr\bin\python3);
// empty when not under Wine.
std::wstring WindowsPathOf(const std::string& unixPath);
