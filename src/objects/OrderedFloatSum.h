#pragma once
// The float sum of a sequence in its order: the value that adding one float
// after the other to a float total gives (rounding to nearest, the default
// mode), bit for bit, computed in blocks.
//
// While the total stays within one binade [2^(e-1), 2^e), every addition of
// a non-negative value rounds to a multiple of the binade's spacing u, and
// the total moves by the value rounded to a multiple of u on its own; these
// whole multiples add up in any order. A block is taken that way when all of
// its values are non-negative, small against the total, none falls halfway
// between two multiples (where the total's last bit decides the rounding)
// and the total ends in the same binade; otherwise its values are added one
// after the other.

#include <cstddef>
#include <cstdint>

namespace orvena::objects {

// start + values[0] + values[1] + ... in float, left to right.
float SumInOrder(const float* values, size_t count, float start = 0.0f);

// The parts of SumInOrder for values made block by block on many threads,
// each block's multiples taken for the binade its total is expected in and
// the blocks joined in order (a block whose total is elsewhere, or whose
// multiples could not be taken, is added by SumInOrder from the total).
constexpr size_t OrderedSumBlock = 512;
// The binade exponent e of a total the block sums can continue from
// (2^(e-1) <= total < 2^e); false where a total is not positive, normal and
// finite, away from the ends of the exponent range.
bool TotalBinade(float total, int& binade);
// The block's values (at most OrderedSumBlock) as whole multiples of binade
// `binade`'s spacing, added; false when one of them is negative, not a
// number, too large or a halfway case.
bool BlockStepsInBinade(const float* values, size_t count, int binade, int64_t& steps);
// total + steps of the spacing of binade `binade`, when total lies in that
// binade and the result stays in it; false otherwise (result untouched).
bool ContinueInBinade(float total, int binade, int64_t steps, float& result);

}   // namespace orvena::objects
