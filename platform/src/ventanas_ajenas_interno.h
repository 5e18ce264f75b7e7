// What the sending calls use of the registry of foreign windows.
#pragma once
#include "bv_ventanas.h"

namespace bvplataforma {

// When hwnd is a registered foreign window: delivers the message through its
// deliverer, stores the deliverer's answer and returns true. Otherwise false.
// Call it without the layer's lock.
bool entrega_ajena(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam, BOOL* resultado);

}  // namespace bvplataforma
