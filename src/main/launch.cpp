#include "src/main/launch.hpp"

#include <cstdlib>

namespace quillmarsh {
void launch_application() { std::exit(0); }
}
