#include "norva/base/fatal.hpp"
#include "src/main/launch.hpp"

int main() {
  norva::prepare_process();
  quillmarsh::launch_application();
}
