#pragma once
// The process's argument count and vector as the system gave them at start.

namespace norva {

struct SystemArguments {
  int argc = 0;
  char** argv = nullptr;
};

SystemArguments system_arguments();

}  // namespace norva
