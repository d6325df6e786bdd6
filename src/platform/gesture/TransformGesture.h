#pragma once

// The transform gesture vocabulary in one include.
#include "platform/gesture/TouchPhase.h"
#include "platform/gesture/TransformGestureEvent.h"
#include "platform/gesture/TransformGestureRecognizer.h"
