#include "platform/processmemory.h"

// Linked into every widget test: its windows come up as the program's do, whose start-up makes
// the same choice before the application object exists (here: before main).
namespace
{
[[maybe_unused]] const bool openGlSkipped = (ProcessMemory::skipOpenGl(), true);
} // namespace
