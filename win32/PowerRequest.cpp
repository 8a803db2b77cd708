#include "win32/PowerRequest.h"

#include "win32/SystemLibrary.h"

namespace {

using PowerCreateRequestFunction = HANDLE(WINAPI*)(REASON_CONTEXT*);
using PowerRequestFunction = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);

struct PowerFunctions {
    PowerCreateRequestFunction Create = nullptr;
    PowerRequestFunction Set = nullptr;
    PowerRequestFunction Clear = nullptr;
    explicit operator bool() const {
        return Create != nullptr && Set != nullptr && Clear != nullptr;
    }
};

const PowerFunctions& Functions() {
    // kernel32 is in every process from its start; nothing to load.
    static const PowerFunctions functions = [] {
        const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
        PowerFunctions found;
        found.Create = LibraryFunction<PowerCreateRequestFunction>(kernel, "PowerCreateRequest");
        found.Set = LibraryFunction<PowerRequestFunction>(kernel, "PowerSetRequest");
        found.Clear = LibraryFunction<PowerRequestFunction>(kernel, "PowerClearRequest");
        return found;
    }();
    return functions;
}

} // namespace

PowerRequest::Means PowerRequest::Take(const std::wstring& reason) noexcept {
    Release();
    if (TakePowerRequest(reason)) {
        held_ = Means::PowerRequest;
    } else {
        // Its answer is the state before, which says nothing of this call;
        // the release resets it whatever it says.
        ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        held_ = Means::ExecutionState;
    }
    return held_;
}

bool PowerRequest::TakePowerRequest(const std::wstring& reason) noexcept {
    const PowerFunctions& power = Functions();
    if (!power) {
        return false;
    }
    // The system copies the reason; it takes a writable string all the same.
    wchar_t text[256] = {};
    reason.copy(text, sizeof(text) / sizeof(text[0]) - 1);
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = text;
    // It fails with INVALID_HANDLE_VALUE, which the owner counts as no handle.
    request_.reset(power.Create(&context));
    if (!request_) {
        return false;
    }
    if (!power.Set(request_.get(), PowerRequestSystemRequired)) {
        request_.reset();
        return false;
    }
    return true;
}

void PowerRequest::Release() noexcept {
    if (held_ == Means::PowerRequest) {
        Functions().Clear(request_.get(), PowerRequestSystemRequired);
        request_.reset();
    } else if (held_ == Means::ExecutionState) {
        ::SetThreadExecutionState(ES_CONTINUOUS);
    }
    held_ = Means::None;
}
