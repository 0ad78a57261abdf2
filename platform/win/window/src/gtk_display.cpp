#include "display_backend.h"
namespace win::detail {
std::unique_ptr<Display> CreateGtkDisplay() { return nullptr; }
}
