#pragma once
// Double-precision regression helpers (plane fits through point references,
// foot points on lines) for the cloud smoothers. Only the type exists so far:
// the smoother holds one, and nothing calls it yet.

#include "core/CORVABase.h"

class CRegMathCore : public CORVABase {
public:
    CRegMathCore() = default;
    ~CRegMathCore() override = default;
};
