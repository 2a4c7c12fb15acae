#pragma once
// Convergence test of iterative fits: fed one error value per iteration, it
// answers "stop" when the value is practically zero or when the relative
// decrease (previous - current) / current stayed below a limit for a whole
// window of consecutive iterations (a rise counts as no decrease).
//
// Used by the least-squares fits and by the registration, which runs above
// this library and shares this class.
//
// States: without buffer (before Init: never stops, stores nothing);
// collecting. A stop through the run of small quotients empties the window,
// so the same object starts a new run; a stop on a practically zero value
// leaves the window as it was.

#include <cstddef>
#include <vector>

class CMultiDiffCheck {
public:
    // Window 5, limit 0.02, logging off; no value buffer until Init.
    CMultiDiffCheck();
    ~CMultiDiffCheck();

    // Sets window and limit, makes room for `window` values and forgets all
    // values seen so far. A window below 1 counts as 1.
    void Init(int window, float limit, bool log);
    // 0 = stop, -1 = go on. Logs each quotient ("Diffquot: %f") and the early
    // stop while logging is on.
    int Check(float value);
    // Puts a value into the window as Check does, without a test or a log
    // line. Nothing happens before Init.
    void AddValue(float value);

private:
    int m_nWindow = 5;
    float m_fLimit = 0.02f;
    bool m_bLog = false;
    // The last `m_nWindow` values as a ring, oldest overwritten first;
    // m_nLast is the slot of the newest, m_nValues how many slots are filled.
    std::vector<float> m_vValues;
    size_t m_nLast = 0;
    int m_nValues = 0;
    // Consecutive quotients below the limit.
    int m_nBelow = 0;
};
