#pragma once
// How a pause holds the encoder's process. As its debugger, the tool freezes
// the whole process for as long as it holds it, and the system lets the
// encoder go on by itself once the tool ends in any way; suspending the
// encoder's threads needs the tool to resume them. So the debugger is the way
// wherever the tool can be one.

enum class PauseWay {
    None,       // not paused
    Debugger,   // the tool is the encoder's debugger and never continues it
    Suspension, // every thread of the encoder is suspended
};

// What the choice depends on, read from the running processes.
struct PauseFacts {
    bool ToolIs64Bit = false;        // the tool's own build
    bool ToolIsWow64 = false;        // a 32-bit tool on 64-bit Windows
    bool EncoderIsWow64 = false;     // a 32-bit encoder on 64-bit Windows
    bool BitnessKnown = false;       // both read without an error
    bool EncoderHasDebugger = false; // a process can have only one
};

// The way to try first. A 32-bit debugger cannot debug a 64-bit process:
// then, and when in doubt, the threads are suspended.
constexpr PauseWay ChoosePauseWay(const PauseFacts& facts) {
    if (!facts.BitnessKnown || facts.EncoderHasDebugger) {
        return PauseWay::Suspension;
    }
    if (facts.ToolIs64Bit) {
        return PauseWay::Debugger;
    }
    // On 64-bit Windows a 32-bit process runs under WoW64; on 32-bit Windows
    // neither does, and every process is 32-bit.
    return facts.ToolIsWow64 == facts.EncoderIsWow64 ? PauseWay::Debugger : PauseWay::Suspension;
}
