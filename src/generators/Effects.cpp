/*
 * Holds the filter tables as constants. The isoline and threshold analyses run EDGE3 last, over a
 * picture already cut to a few levels.
 */
#include "generators/Effects.h"

namespace vexelon {

namespace {
constexpr double LR = 0.298912;
constexpr double LG = 0.586611;
constexpr double LB = 0.114478;
}  // namespace

// The three colour rows must stay equal: Canny reads the low byte of a pixel, the Otsu and fractal
// analyses the red one.
const ColorMatrix Effects::GRAYSCALE{{
    LR, LG, LB, 0, 0,  //
    LR, LG, LB, 0, 0,  //
    LR, LG, LB, 0, 0,  //
    0,  0,  0,  1, 0,  //
}};

// A flat area keeps its level only while the divisor matches the weights: 17 + 38 + 49 + 38 + 17 =
// 159.
const ConvolutionKernel Effects::DESPECKLE{5,
                                           5,
                                           {
                                               2, 4,  5,  4,  2,  //
                                               4, 9,  12, 9,  4,  //
                                               5, 12, 15, 12, 5,  //
                                               4, 9,  12, 9,  4,  //
                                               2, 4,  5,  4,  2,  //
                                           },
                                           159,
                                           0};

// The weights sum to 0, so flat areas vanish.
const ConvolutionKernel Effects::EDGE3{3,
                                       3,
                                       {
                                           0, 1, 0,   //
                                           1, -4, 1,  //
                                           0, 1, 0,   //
                                       },
                                       1,
                                       0};

}  // namespace vexelon
