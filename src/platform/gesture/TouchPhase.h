#pragma once

namespace vexelon {

// Where one finger (or one desktop drag) is in its life.
enum class TouchPhase { Down, Move, Up, Cancel };

}  // namespace vexelon
