#pragma once
// The part of Google Benchmark's interface that CoreBench.cpp uses, for the
// Windows build, where Debian ships no Google Benchmark to link against. It
// prints the same figures in the same CSV columns (one row per repetition and
// a "_median" row per benchmark), so that scripts/bench-core.sh reads both
// builds alike.
//
// Each benchmark first doubles its number of iterations until they take at
// least a tenth of a second, then times that many, as often as
// --benchmark_repetitions says. The times are those of the steady clock
// (QueryPerformanceCounter under MinGW): the cpu_time column repeats the
// real_time one, since a thread's CPU time under Wine comes in ticks of 10 to
// 16 ms. Options: --benchmark_repetitions=N, --benchmark_filter=TEXT (the
// names that contain TEXT), --benchmark_out=FILE with
// --benchmark_out_format=csv; the others are taken and ignored.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

template <typename T> inline void DoNotOptimize(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

inline double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class State {
  public:
    State(std::vector<int64_t> ranges, int64_t iterations)
        : ranges_(std::move(ranges)), iterations_(iterations) {}

    int64_t range(std::size_t index) const { return ranges_.at(index); }
    int64_t iterations() const { return iterations_; }
    void SkipWithError(const char* message) {
        error_ = message;
        left_ = 0;
    }
    void SetItemsProcessed(int64_t) {}
    void SetBytesProcessed(int64_t) {}
    const std::string& Error() const { return error_; }

    // `for (auto _ : state)` runs the body iterations() times; only that loop
    // is timed, not what the benchmark makes before it.
    struct Iterator {
        State* Owner;
        bool operator!=(const Iterator&) const {
            if (Owner->left_ > 0) {
                return true;
            }
            Owner->stop_ = Seconds();
            return false;
        }
        void operator++() { --Owner->left_; }
        // Of a class with a destructor, so that `_` counts as used.
        struct Value {
            ~Value() {}
        };
        Value operator*() const { return {}; }
    };
    Iterator begin() {
        left_ = iterations_;
        start_ = Seconds();
        return Iterator{this};
    }
    double TimedSeconds() const { return stop_ - start_; }
    Iterator end() { return Iterator{this}; }

  private:
    std::vector<int64_t> ranges_;
    int64_t iterations_;
    int64_t left_ = 0;
    double start_ = 0;
    double stop_ = 0;
    std::string error_;
};

namespace internal {

struct Benchmark {
    std::string Name;
    std::function<void(State&)> Function;
    std::vector<std::string> ArgNameList;
    std::vector<std::vector<int64_t>> ArgLists; // each a run of the benchmark
    TimeUnit Shown = kNanosecond;               // the unit of the figures

    Benchmark* ArgName(const std::string& name) {
        ArgNameList = {name};
        return this;
    }
    Benchmark* ArgNames(std::initializer_list<std::string> names) {
        ArgNameList = names;
        return this;
    }
    Benchmark* Arg(int64_t value) {
        ArgLists.push_back({value});
        return this;
    }
    Benchmark* ArgsProduct(const std::vector<std::vector<int64_t>>& values) {
        std::vector<std::vector<int64_t>> product{{}};
        for (const std::vector<int64_t>& choices : values) {
            std::vector<std::vector<int64_t>> longer;
            for (const std::vector<int64_t>& head : product) {
                for (const int64_t choice : choices) {
                    longer.push_back(head);
                    longer.back().push_back(choice);
                }
            }
            product = longer;
        }
        ArgLists.insert(ArgLists.end(), product.begin(), product.end());
        return this;
    }
    Benchmark* Unit(TimeUnit unit) {
        Shown = unit;
        return this;
    }
};

// A deque: registering one keeps the others where they are.
inline std::deque<Benchmark>& Registry() {
    static std::deque<Benchmark> benchmarks;
    return benchmarks;
}

inline Benchmark* Register(const char* name, void (*function)(State&)) {
    Registry().push_back(Benchmark{name, function, {}, {}, kNanosecond});
    return &Registry().back();
}

inline const char* UnitName(TimeUnit unit) {
    switch (unit) {
    case kSecond:
        return "s";
    case kMillisecond:
        return "ms";
    case kMicrosecond:
        return "us";
    default:
        return "ns";
    }
}

inline double InUnit(double seconds, TimeUnit unit) {
    switch (unit) {
    case kSecond:
        return seconds;
    case kMillisecond:
        return seconds * 1e3;
    case kMicrosecond:
        return seconds * 1e6;
    default:
        return seconds * 1e9;
    }
}

inline int Main(int argc, char** argv) {
    int repetitions = 1;
    std::string filter;
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](const char* option) -> const char* {
            const std::size_t length = std::strlen(option);
            return arg.compare(0, length, option) == 0 ? arg.c_str() + length : nullptr;
        };
        if (const char* v = value("--benchmark_repetitions=")) {
            repetitions = std::max(1, std::atoi(v));
        } else if (const char* v = value("--benchmark_filter=")) {
            filter = v;
        } else if (const char* v = value("--benchmark_out=")) {
            outPath = v;
        }
    }
    std::FILE* out = outPath.empty() ? nullptr : std::fopen(outPath.c_str(), "w");
    if (out != nullptr) {
        std::fprintf(out, "name,iterations,real_time,cpu_time,time_unit,bytes_per_second,"
                          "items_per_second,label,error_occurred,error_message\n");
    }
    int failures = 0;
    std::printf("%-46s %14s %12s\n", "Benchmark", "Time", "Iterations");
    for (Benchmark& benchmark : Registry()) {
        std::vector<std::vector<int64_t>> argLists = benchmark.ArgLists;
        if (argLists.empty()) {
            argLists.push_back({});
        }
        for (const std::vector<int64_t>& args : argLists) {
            std::string name = benchmark.Name;
            for (std::size_t i = 0; i < args.size(); ++i) {
                name += "/";
                if (i < benchmark.ArgNameList.size()) {
                    name += benchmark.ArgNameList[i] + ":";
                }
                name += std::to_string(args[i]);
            }
            if (name.find(filter) == std::string::npos) {
                continue;
            }
            // As many iterations as take a tenth of a second.
            int64_t iterations = 1;
            std::string error;
            for (;;) {
                State state(args, iterations);
                benchmark.Function(state);
                const double took = state.TimedSeconds();
                error = state.Error();
                if (!error.empty() || took >= 0.1 || iterations >= (int64_t{1} << 30)) {
                    break;
                }
                iterations *= 2;
            }
            std::vector<double> times;
            for (int repetition = 0; repetition < repetitions && error.empty(); ++repetition) {
                State state(args, iterations);
                benchmark.Function(state);
                const double perIteration =
                    InUnit(state.TimedSeconds() / static_cast<double>(iterations), benchmark.Shown);
                error = state.Error();
                times.push_back(perIteration);
                if (out != nullptr && error.empty()) {
                    std::fprintf(out, "\"%s\",%lld,%.6f,%.6f,%s,,,,,\n", name.c_str(),
                                 static_cast<long long>(iterations), perIteration, perIteration,
                                 UnitName(benchmark.Shown));
                }
            }
            if (!error.empty()) {
                ++failures;
                std::printf("%-46s ERROR: %s\n", name.c_str(), error.c_str());
                continue;
            }
            std::sort(times.begin(), times.end());
            const double median = times[times.size() / 2];
            std::printf("%-46s %11.3f %-2s %12lld\n", (name + "_median").c_str(), median,
                        UnitName(benchmark.Shown), static_cast<long long>(iterations));
            if (out != nullptr) {
                std::fprintf(out, "\"%s_median\",%lld,%.6f,%.6f,%s,,,,,\n", name.c_str(),
                             static_cast<long long>(iterations), median, median,
                             UnitName(benchmark.Shown));
            }
        }
    }
    if (out != nullptr) {
        std::fclose(out);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace internal

} // namespace benchmark

#define TOLVANE_BENCHMARK_CONCAT2(a, b) a##b
#define TOLVANE_BENCHMARK_CONCAT(a, b) TOLVANE_BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(function)                                                                        \
    static ::benchmark::internal::Benchmark* TOLVANE_BENCHMARK_CONCAT(registration_, __LINE__)     \
        [[maybe_unused]] = ::benchmark::internal::Register(#function, function)
#define BENCHMARK_MAIN()                                                                           \
    int main(int argc, char** argv) {                                                              \
        return ::benchmark::internal::Main(argc, argv);                                            \
    }
