#pragma once
// The tests' look at what the next run starts, which the product never reads back.

#include "drop_window/core/EncodeRun.h"

#include <string>

struct EncodeRunAccess {
    static const std::wstring& SourceFile(const EncodeRun& run) { return run.sourceFile_; }
};
