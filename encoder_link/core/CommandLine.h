#pragma once
// The encoder's command line, built in one place: the option words from the
// window's check boxes, the quoted source path, and the whole line.

#include <string>

// "-x l", then "-2" for two passes and "-w" for overwriting, blank-separated.
std::wstring BuildOptions(bool twoPass, bool overwrite);

// The text between two double quotes, read back exactly by the standard
// argument rules (the C runtime's, CommandLineToArgvW): backslashes stand for
// themselves but before a double quote, so those at the text's end are
// doubled, and `C:\` becomes "C:\\" rather than an escaped quote that
// would swallow the arguments after it. Quotes inside are not escaped.
std::wstring QuoteArg(const std::wstring& text);

// QuoteArg(source), " -f", then a blank and the options if there are any.
std::wstring BuildArguments(const std::wstring& sourcePath, const std::wstring& options);

// "x " and the arguments: x stands where the program's name would, which the
// process start takes from the executable's path instead. A source path with
// a double quote in it throws EncodeError (kEncoderLinkErrorNumber): the quote would end the
// quoted path early and turn the rest of it into arguments of the encoder.
std::wstring EncoderCommandLine(const std::wstring& sourcePath, const std::wstring& options);
