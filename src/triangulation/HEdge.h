#pragma once

#include <cstdint>

#include "triangulation/Edge.h"

namespace vexelon {

// A half-edge: an element of the beach line and, while it has a pending circle event, of the
// event queue. Event keys are whole numbers.
struct HEdge {
  static constexpr int32_t NOT_QUEUED = -9999;

  HEdge* left = nullptr;
  HEdge* right = nullptr;
  HEdge* next = nullptr;
  Edge* edge = nullptr;
  int32_t lr = -1;
  int32_t ix = NOT_QUEUED;
  int32_t iy = 0;
};

}  // namespace vexelon
