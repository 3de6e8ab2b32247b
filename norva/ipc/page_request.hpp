#pragma once
// A request a page sent through the bridge, as the shell checks it.

#include <cstdint>
#include <string>


#include "norva/ipc/message.hpp"
#include "norva/url/url.hpp"

namespace norva {

struct PageRequest {
  std::string command;        // the command address, as sent (percent-decoded)
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  Url page_address;
  Body body;
  Headers headers;
  std::string invoke_key;
};

}  // namespace norva
