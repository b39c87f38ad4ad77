#pragma once
// The bottom folder; its nested folder modeling/gui is a layer of its own, near the top.
