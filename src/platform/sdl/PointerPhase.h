#pragma once

namespace vexelon {

// Where a finger or a held button is in its press: put down, moved while down, lifted.
enum class PointerPhase { Down, Move, Up };

}  // namespace vexelon
