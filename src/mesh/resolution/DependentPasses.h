#pragma once
// Passes over the elements of a mesh where each pass computes every element
// from the values of the pass before (two buffers taking turns), run in one
// team that waits, chunk by chunk, only for the chunks a chunk depends on.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvena::mesh::passes {

// Elements a thread takes at a time in the passes (see RunPasses): small
// enough that the other threads finish the share of a thread the system has
// put aside, large enough that taking one costs little.
constexpr int64_t PassChunk = 512;

// The chunks of PassChunk elements that each chunk of a pass waits for in
// the pass before (see RunPasses): for chunk c, entries [start[c],
// start[c + 1]) of `list`, ascending, c itself among them. They are the
// chunks whose elements c reads, and those whose elements read c's: a chunk
// of the next pass may overwrite what c read (the passes take turns over
// two buffers) once c is done with it.
struct CChunkDependencies {
    std::vector<int64_t> start;
    std::vector<int32_t> list;
};

// The dependencies of the chunks of `count` elements, where reads(i, visit)
// calls visit(j) for every element j (0 <= j < count) that element i reads
// besides itself. None (no entries at all, which RunPasses refuses) when
// memory runs out.
template <class Reads>
CChunkDependencies ChunkDependenciesOf(int64_t count, int threads, Reads&& reads)
{
    const int64_t chunks = std::max<int64_t>(1, (count + PassChunk - 1) / PassChunk);
    std::vector<std::vector<int32_t>> read;
    try {
        read.resize(static_cast<size_t>(chunks));
    } catch (...) {
        return {};
    }
    std::atomic<bool> failed{false};
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads)
    for (int64_t c = 0; c < chunks; ++c) {
        try {
            std::vector<int32_t>& mine = read[static_cast<size_t>(c)];
            mine.push_back(static_cast<int32_t>(c));
            const int64_t end = std::min(count, (c + 1) * PassChunk);
            for (int64_t i = c * PassChunk; i < end; ++i)
                reads(i, [&](int64_t j) {
                    const auto d = static_cast<int32_t>(j / PassChunk);
                    if (d != mine.back())
                        mine.push_back(d);
                });
            std::sort(mine.begin(), mine.end());
            mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        } catch (...) {
            failed.store(true, std::memory_order_relaxed);
        }
    }
    if (failed.load())
        return {};
    try {
        // Each chunk also waits for the chunks that read it.
        std::vector<std::vector<int32_t>> both = read;
        for (int64_t c = 0; c < chunks; ++c)
            for (const int32_t d : read[static_cast<size_t>(c)])
                if (d != c)
                    both[static_cast<size_t>(d)].push_back(static_cast<int32_t>(c));
        CChunkDependencies dependencies;
        dependencies.start.assign(static_cast<size_t>(chunks) + 1, 0);
        for (int64_t c = 0; c < chunks; ++c) {
            std::vector<int32_t>& list = both[static_cast<size_t>(c)];
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            dependencies.start[static_cast<size_t>(c) + 1] = dependencies.start[static_cast<size_t>(c)] +
                                                             static_cast<int64_t>(list.size());
        }
        dependencies.list.reserve(static_cast<size_t>(dependencies.start.back()));
        for (const std::vector<int32_t>& list : both)
            dependencies.list.insert(dependencies.list.end(), list.begin(), list.end());
        return dependencies;
    } catch (...) {
        return {};
    }
}

// Runs passes firstPass .. lastPass - 1 over `count` elements on a team of
// `threads`: body(pass, begin, end) computes elements begin .. end - 1 of one
// pass from the results of the pass before. The passes are cut into chunks of
// PassChunk elements, handed out in order (all chunks of a pass before any of
// the next); a chunk starts once the chunks it depends on (`dependencies`)
// are done with the pass before. Unlike a barrier at the end of each pass,
// this waits only for the unfinished work nearby, not for every thread of
// the team or every chunk of the pass: a thread the system has put aside
// holds up only the chunks around its own, and only from the next pass on,
// while the others go on. Each element is computed on its own from the
// values of the pass before, so the result does not depend on the team or
// on who takes which chunk. Only OpenMP thread 0 calls report(pass), with
// the latest pass begun, as it takes chunks (the last pass at the latest
// when it finds none left). 0, or -1 when a body threw (the remaining chunks
// are then skipped); `completed` gets the number of passes done in full.
template <class Body, class Report>
int RunPasses(int threads, int64_t count, const CChunkDependencies& dependencies, int firstPass, int lastPass,
              Body&& body, Report&& report, int& completed)
{
    const int64_t passes = lastPass - firstPass;
    completed = 0;
    if (passes <= 0)
        return 0;
    const int64_t chunks = std::max<int64_t>(1, (count + PassChunk - 1) / PassChunk);
    if (dependencies.start.size() != static_cast<size_t>(chunks) + 1)
        return -1;
    // Per chunk: the passes it has settled (run, skipped or failed; every
    // chunk handed out is settled once, so no waiter is left behind after a
    // failure). Per pass: the chunks run through.
    // (32-bit counters: a thread waits on the counter's own address.)
    std::unique_ptr<std::atomic<int32_t>[]> settled(new std::atomic<int32_t>[static_cast<size_t>(chunks)]);
    std::unique_ptr<std::atomic<int64_t>[]> succeeded(new std::atomic<int64_t>[static_cast<size_t>(passes)]);
    for (int64_t c = 0; c < chunks; ++c)
        settled[c].store(0, std::memory_order_relaxed);
    for (int64_t p = 0; p < passes; ++p)
        succeeded[p].store(0, std::memory_order_relaxed);
    std::atomic<int64_t> nextItem{0};
    std::atomic<int> status{0};
#pragma omp parallel num_threads(threads)
    {
        const bool reporter = omp_get_thread_num() == 0;
        int64_t reported = -1;
        while (status.load(std::memory_order_relaxed) == 0) {
            const int64_t item = nextItem.fetch_add(1, std::memory_order_relaxed);
            const int64_t pass = item / chunks;
            // Items go out in order: once thread 0 holds one of pass p (or
            // one past the end), every pass up to it has begun.
            const int64_t begun = std::min(pass, passes - 1);
            if (reporter && begun > reported) {
                reported = begun;
                try {
                    report(firstPass + static_cast<int>(begun));
                } catch (...) {
                    // A progress display that fails does not stop the passes.
                }
            }
            if (pass >= passes)
                break;
            const int64_t chunk = item % chunks;
            if (pass > 0) {
                // For each chunk waited for: a short spin, then sleep until
                // it settles the pass before and wakes the waiters. Every
                // chunk of that pass was handed out before this one.
                const int64_t to = dependencies.start[static_cast<size_t>(chunk) + 1];
                for (int64_t e = dependencies.start[static_cast<size_t>(chunk)]; e < to; ++e) {
                    std::atomic<int32_t>& before = settled[dependencies.list[static_cast<size_t>(e)]];
                    int32_t seen = before.load(std::memory_order_acquire);
                    for (int spins = 0; seen < pass; ++spins) {
                        if (spins >= 64)
                            before.wait(seen, std::memory_order_acquire);
                        seen = before.load(std::memory_order_acquire);
                    }
                }
            }
            if (status.load(std::memory_order_acquire) == 0) {
                try {
                    body(firstPass + static_cast<int>(pass), chunk * PassChunk,
                         std::min(count, (chunk + 1) * PassChunk));
                    succeeded[pass].fetch_add(1, std::memory_order_relaxed);
                } catch (...) {
                    status.store(-1, std::memory_order_release);
                }
            }
            settled[chunk].store(static_cast<int32_t>(pass + 1), std::memory_order_release);
            settled[chunk].notify_all();
        }
    }
    while (completed < passes && succeeded[completed].load() == chunks)
        ++completed;
    return status.load();
}

}   // namespace orvena::mesh::passes
