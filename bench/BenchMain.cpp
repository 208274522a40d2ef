#include "support/TemporaryHome.h"

#include <benchmark/benchmark.h>

// The benchmarks run in a home folder of their own, as the tests do: what they measure never
// depends on, reads or writes the settings of the machine's user.
int main (int argc, char** argv)
{
    TemporaryHome home;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
