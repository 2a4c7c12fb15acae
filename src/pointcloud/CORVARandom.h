#pragma once
// Random integers 0 .. n-1, drawn freely or without repetition, for random
// subsets of points and random starts.
//
// The draws come from the program's own 15-bit generator (values 0 .. 32767
// per call), which stands where the C run-time library's rand/srand stood,
// identical on every machine and compiler, so a caller that seeds with a
// value derived from its input (a point count, say) gets the same draws for
// the same input everywhere. Constructing a CORVARandom reseeds it for every
// other user on the same thread, and code that seeds it itself
// (SeedGenerator) reseeds it for CORVARandom too.
//
// Each thread has a generator of its own. A thread's generator starts as if
// seeded with 1 (as the main thread does at start-up) and only that thread's
// SeedGenerator calls and draws move it: a seed set on one thread does not
// reach another. So a parallel loop whose every task seeds before it draws
// gets the same draws per task whatever the thread count or schedule; a task
// that draws without seeding continues whatever its thread drew before.
//
// Ranges above 32767 combine two calls (high 15 bits first) into a 30-bit
// value. An object is used by one thread.

#include <cstdint>
#include <set>

class CORVARandom {
public:
    // Largest value one generator call yields.
    static constexpr int RawMax = 32767;

    // Seeds the generator (a negative seed counts as 1) and sets the range;
    // n below 1 counts as 1.
    CORVARandom(int n, int seed);
    virtual ~CORVARandom();

    // A value in 0 .. n-1; repeats allowed.
    int Draw();
    // A value in 0 .. n-1 not returned since the last reset. When all n values
    // of a cycle were returned, the next call starts a new cycle.
    int DrawUnique();
    // New range (below 1 counts as 1), empty drawn set; the generator is not
    // reseeded. Returns the new scale.
    double Reset(int n);

    int GetRange() const { return m_nRange; }
    double GetScale() const { return m_dScale; }

    // The calling thread's generator itself, for code that draws raw values.
    static void SeedGenerator(unsigned int seed);
    // Next raw value of the calling thread's generator, 0 .. RawMax.
    static int NextRaw();
    // The calling thread's generator state, and the state set again: work
    // moved to another thread leaves each thread's generator as it would
    // have been.
    static uint64_t GeneratorState();
    static void SetGeneratorState(uint64_t state);
    // A unit direction from the next two raw values: azimuth raw·2π/RawMax − π,
    // then polar angle raw·π/RawMax from +z. The outward tests of meshes and
    // clouds draw their rays with it, so one seed gives both the same rays.
    static void DrawDirection(float* direction);

private:
    void SetRange(int n);

    int m_nRange = 1;
    // 32768 / n up to n = 32767, else 2^30 / n: raw / scale is the draw.
    double m_dScale = 32768.0;
    std::set<int> m_DrawnSet;
};
