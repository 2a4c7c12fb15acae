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

namespace orvena::objects {

// start + values[0] + values[1] + ... in float, left to right.
float SumInOrder(const float* values, size_t count, float start = 0.0f);

}   // namespace orvena::objects
