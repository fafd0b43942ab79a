// Times every block kernel this CPU runs against memcpy on realistic CP866 text, then prints
// each kernel's speed as a ratio to memcpy and to the scalar table at the same size.
#include "kernels.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace cp866to1251;

namespace {

// Text from make_text.py (prose with box-drawn tables), repeated where the size asks for more.
std::vector<unsigned char> realistic_text(std::size_t size)
{
    std::ifstream file(BENCH_TEXT_PATH, std::ios::binary);
    const std::vector<unsigned char> seed{std::istreambuf_iterator<char>(file), {}};
    if (seed.empty()) {
        std::fprintf(stderr, "cannot read %s\n", BENCH_TEXT_PATH);
        std::exit(1);
    }
    std::vector<unsigned char> text(size);
    for (std::size_t i = 0; i < size; ++i)
        text[i] = seed[i % seed.size()];
    return text;
}

void run_kernel(benchmark::State& state, kernel_function translate)
{
    const auto text = realistic_text(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> output(text.size());
    for (auto _ : state) {
        translate(text.data(), output.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void run_memcpy(benchmark::State& state)
{
    const auto text = realistic_text(static_cast<std::size_t>(state.range(0)));
    std::vector<unsigned char> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void sizes(benchmark::internal::Benchmark* benchmark)
{
    for (long size : {16L << 10, 128L << 10, 1L << 20, 64L << 20})
        benchmark->Arg(size);
}

// Collects GB/s by name and size while the console reporter prints as usual.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            // With repetitions, the median stands for them; mean and deviation are skipped.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;
            const long size = std::stol(run.run_name.args);
            gigabytes_per_second[size][name] = run.counters.at("bytes_per_second") / 1e9;
        }
    }

    void print_ratios() const
    {
        std::printf("\n%-10s %-8s %8s %10s %10s\n", "size", "kernel", "GB/s", "x memcpy", "x scalar");
        for (const auto& [size, speeds] : gigabytes_per_second) {
            const double memcpy_speed = speeds.at("memcpy");
            const double scalar_speed = speeds.at("scalar");
            for (const auto& [name, speed] : speeds)
                std::printf("%-10s %-8s %8.2f %10.2f %10.2f\n", size_label(size).c_str(), name.c_str(), speed,
                            speed / memcpy_speed, speed / scalar_speed);
        }
    }

private:
    static std::string size_label(long size)
    {
        return size >= (1L << 20) ? std::to_string(size >> 20) + " MiB" : std::to_string(size >> 10) + " KiB";
    }

    std::map<long, std::map<std::string, double>> gigabytes_per_second;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("memcpy", run_memcpy)->Apply(sizes);
    for (const auto& entry : supported_kernels())
        benchmark::RegisterBenchmark(entry.name, run_kernel, entry.translate)->Apply(sizes);

    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
}
