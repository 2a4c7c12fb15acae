#pragma once
// VTK's thread pools for the benchmarks that run VTK as their peer
// (orvena_bench_use_vtk adds VtkThreads.cpp to them). The implementation is
// built as C++17: VTK 9.1's SMP header does not compile as C++20.

namespace orvena::bench {

// Once, before the process is pinned to fewer processors: TBB sizes its
// worker pool from the processors the process may use at its first
// parallel loop.
void StartVtkThreads(int threads);
// The thread count of VTK's SMP loops and of its threaded image filters made
// from now on.
void UseVtkThreads(int threads);
const char* VtkSmpBackend();
int VtkSmpThreads();

}   // namespace orvena::bench
