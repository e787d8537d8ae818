// A real board for the export benchmarks, beside the designs of exportdesigns.h.
#pragma once

#include "designfixture.h"

// KiCad's StickHub board with its models (119 B-spline solids, read from its STEP file)
// carrying 24 components of KiCad's library in a grid over the board (chips of 3 to 49 pads,
// passives, a pin header), sunk so that their pads and the foot of their bodies stand in it, and
// 3 tracks between pads of neighbours. False, with the reason, when the part or the library is
// missing.
bool buildRealBoardDesign(DesignFixture::Design& design, QString* why);
constexpr int kRealBoardComponents = 24;
constexpr int kRealBoardTracks = 3;
