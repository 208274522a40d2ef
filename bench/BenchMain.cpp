#include "support/TemporaryHome.h"
#include "support/TestFont.h"

#include <benchmark/benchmark.h>

// The benchmarks run in a home folder of their own and with the tests' font, as the tests do:
// what they measure never depends on the machine's fonts or reads or writes its user's settings.
int main (int argc, char** argv)
{
    if (! testing_fonts::useOnlyTheTestFont())
        return 1;

    TemporaryHome home;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
