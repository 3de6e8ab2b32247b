// Writes the program's compiled-in icon pixels or the icon files, both from
// the one drawing.
//   icon_tool pixels <out.inc>   the 32 x 32 RGBA bytes as an initialiser list
//   icon_tool icons <dir>        the icon files named in the configuration

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/icon_files.hpp"

namespace {

bool write_file(const std::string& path, const void* data, std::size_t size) {
  // Written beside the target and renamed, so a failed run leaves the old file.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) {
      std::cerr << "icon_tool: cannot write " << temp << "\n";
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::cerr << "icon_tool: cannot replace " << path << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  if (mode == "pixels") {
    const std::string text = quillmarsh::icon_files::program_pixels_source();
    return write_file(argv[2], text.data(), text.size()) ? 0 : 1;
  }
  if (mode == "icons") {
    for (const auto& [name, bytes] : quillmarsh::icon_files::icon_files()) {
      if (!write_file(std::string(argv[2]) + "/" + name, bytes.data(), bytes.size())) return 1;
    }
    return 0;
  }
  std::cerr << "usage: icon_tool pixels <out.inc> | icon_tool icons <dir>\n";
  return 2;
}
