#include "win32/AnsiConversion.h"

namespace {

UINT ResolvedCodePage(UINT codePage) {
    return codePage == CP_ACP ? ::GetACP() : codePage;
}

// The bytes as wide text: empty if there are none or the code page refuses them.
std::wstring WideFromCodePage(UINT codePage, const char* bytes, std::size_t size) {
    std::wstring text;
    if (size == 0) {
        return text;
    }
    const int byteCount = static_cast<int>(size);
    const int length = ::MultiByteToWideChar(codePage, 0, bytes, byteCount, nullptr, 0);
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        ::MultiByteToWideChar(codePage, 0, bytes, byteCount, &text[0], length);
    }
    return text;
}

} // namespace

std::wstring FromAnsi(const std::string& text) {
    return WideFromCodePage(CP_ACP, text.data(), text.size());
}

std::string AnsiBytesOf(wchar_t character) {
    char ansi[8];
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, &character, 1, ansi, sizeof ansi, nullptr, nullptr);
    return std::string(ansi, length > 0 ? static_cast<std::size_t>(length) : 0);
}

CodePageLayout LayoutOfCodePage(UINT codePage) {
    CodePageLayout layout;
    codePage = ResolvedCodePage(codePage);
    if (codePage == CP_UTF8) {
        layout.Utf8 = true;
        return layout;
    }
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info)) {
        return layout;
    }
    // LeadByte holds up to six inclusive ranges, ended by a pair of zeros.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
        for (unsigned lead = info.LeadByte[i]; lead <= info.LeadByte[i + 1]; ++lead) {
            layout.LeadBytes[lead] = true;
        }
    }
    return layout;
}

std::wstring DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                            const char* bytes, std::size_t size) {
    std::wstring text;
    DecodeReceived(codePage, layout, pendingBytes, bytes, size, text);
    return text;
}

void DecodeReceived(UINT codePage, const CodePageLayout& layout, std::string& pendingBytes,
                    const char* bytes, std::size_t size, std::wstring& text) {
    struct SystemConverter final : CodePageConverter {
        explicit SystemConverter(UINT page) : Page(page) {}
        std::wstring ToWide(const char* span, std::size_t spanSize) const override {
            return WideFromCodePage(Page, span, spanSize);
        }
        UINT Page;
    };
    DecodeAnsi(layout, SystemConverter(codePage), pendingBytes, bytes, size, text);
}

static_assert(kNoBestFitChars == WC_NO_BEST_FIT_CHARS, "WC_NO_BEST_FIT_CHARS");
static_assert(kErrInvalidChars == WC_ERR_INVALID_CHARS, "WC_ERR_INVALID_CHARS");
static_assert(kUtf8CodePage == CP_UTF8, "CP_UTF8");

bool ToAnsi(UINT codePage, const std::wstring& text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) {
        return true;
    }
    codePage = ResolvedCodePage(codePage);
    const ExactConversion exact = ExactConversionFor(codePage);
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefaultChar = FALSE;
    BOOL* const usedDefault = exact.AsksUsedDefaultChar ? &usedDefaultChar : nullptr;
    const int size = ::WideCharToMultiByte(codePage, exact.Flags, text.data(), wideLength, nullptr,
                                           0, nullptr, usedDefault);
    if (size <= 0 || usedDefaultChar) {
        return false;
    }
    ansi.resize(static_cast<std::size_t>(size));
    const int written = ::WideCharToMultiByte(codePage, exact.Flags, text.data(), wideLength,
                                              &ansi[0], size, nullptr, usedDefault);
    return written == size && !usedDefaultChar;
}
