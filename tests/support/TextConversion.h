#pragma once
// UTF-8 and UTF-16 text, for the tests' messages and the drag helper's
// command line.

#include <string>

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
