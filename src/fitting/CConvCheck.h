#pragma once
// Stop test of an iteration that counts consecutive small changes: fed one
// value per iteration, it compares the difference reference - value with a
// tolerance. A small difference leaves the reference as it is, a large one
// makes the value the new reference and restarts the count. With signed
// differences a value that rises above the reference counts as a small
// change; with `absolute` only a rise below the tolerance does.
//
// Check answers 0 (stop) after `inRow` small changes once more than `minIter`
// values came, or when `maxIter` values came; -1 (go on) otherwise. After a
// stop the check is reset and the next value is a new first value.

#include "core/CORVABase.h"

class CConvCheck : public CORVABase {
public:
    CConvCheck();
    ~CConvCheck() override;

    // Stores the settings and resets both counters and the reference.
    void Init(int minIter, int maxIter, int inRow, float tolerance, bool log, bool absolute);
    // 0 = stop, -1 = go on. Logs "Diff: %f" for each difference while
    // logging is on.
    int Check(float value);

private:
    int m_nMinIter = 0;
    int m_nMaxIter = 10;
    int m_nInRow = 5;
    float m_fTolerance = 0.02f;
    bool m_bLog = false;
    bool m_bAbsolute = false;
    int m_nIter = 0;
    int m_nSmall = 0;
    bool m_bStarted = false;
    float m_fReference = 0.0f;
};
