#pragma once

// Ends the process at once with `status`: no exit handler runs and no library is unloaded, so
// that no code of a library loaded into it (its destructors, its detach code) can end it with
// a status of its own. What is to be kept must be flushed first.
[[noreturn]] void EndProcessNow(int status);
