#pragma once

// Times a subject and its baseline alternately in every iteration of one
// benchmark, so both see the same machine state, and reports the mean time
// of each in microseconds and the subject's time over the baseline's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

template<class Subject, class Baseline>
void runSideBySide(benchmark::State &state, Subject &&subject, Baseline &&baseline, const std::string &subjectName,
                   const std::string &baselineName, const std::string &ratioName)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration subjectTime{};
    Clock::duration baselineTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        subject();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        subjectTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    const double runs = double(state.iterations());
    state.counters[subjectName] = std::chrono::duration<double, std::micro>(subjectTime).count() / runs;
    state.counters[baselineName] = std::chrono::duration<double, std::micro>(baselineTime).count() / runs;
    state.counters[ratioName] = double(subjectTime.count()) / double(baselineTime.count());
}
