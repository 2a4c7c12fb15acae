#pragma once
// An older grid's records lent to a CORVAExtMCGrid for the steps both
// generations share: the vectors are swapped in (no copy) and given back,
// with the scalars, when the loan ends, also when the step threw. The owner
// must not be used meanwhile.

#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridOld.h"

namespace orvena::volume::detail {

class LentGrid {
public:
    explicit LentGrid(const CORVAExtMCGridOld& owner);
    ~LentGrid();
    LentGrid(const LentGrid&) = delete;
    LentGrid& operator=(const LentGrid&) = delete;

    CORVAExtMCGrid& Grid() { return m_grid; }

private:
    void Exchange();
    CORVAExtMCGridOld& m_owner;
    CORVAExtMCGrid m_grid;
};

}   // namespace orvena::volume::detail
