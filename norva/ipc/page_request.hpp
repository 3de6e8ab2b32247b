#pragma once
// A request a page sent through the bridge, as the shell checks it.

#include <cstdint>
#include <string>

#include <boost/url/url.hpp>

#include "norva/ipc/message.hpp"

namespace norva {

struct PageRequest {
  std::string command;        // the command address, as sent (percent-decoded)
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  boost::urls::url page_address;
  Body body;
  Headers headers;
  std::string invoke_key;
};

}  // namespace norva
