#include "encoder_link/core/CommandLine.h"

#include "encoder_link/core/EncodeError.h"
#include "encoder_link/core/LinkText.h"

std::wstring BuildOptions(bool twoPass, bool overwrite) {
    std::wstring options = L"-x l ";
    if (twoPass) {
        options += L"-2 ";
    }
    if (overwrite) {
        options += L"-w ";
    }
    while (!options.empty() && options.back() == L' ') {
        options.pop_back();
    }
    return options;
}

std::wstring QuoteArg(const std::wstring& text) {
    // 2n backslashes and a quote read as n backslashes and the quoting's end.
    const std::size_t lastOther = text.find_last_not_of(L'\\');
    const std::size_t trailing =
        lastOther == std::wstring::npos ? text.size() : text.size() - lastOther - 1;
    return L"\"" + text + std::wstring(trailing, L'\\') + L"\"";
}

std::wstring BuildArguments(const std::wstring& sourcePath, const std::wstring& options) {
    std::wstring arguments = QuoteArg(sourcePath) + L" -f";
    if (!options.empty()) {
        arguments += L" " + options;
    }
    return arguments;
}

std::wstring EncoderCommandLine(const std::wstring& sourcePath, const std::wstring& options) {
    if (sourcePath.find(L'"') != std::wstring::npos) {
        throw EncodeError{kEncoderLinkErrorNumber, QuoteInSourcePathText(sourcePath)};
    }
    return L"x " + BuildArguments(sourcePath, options);
}
