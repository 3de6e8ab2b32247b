#pragma once
// The program's compiled-in application context.

#include <optional>

#include "norva/app/application_context.hpp"

namespace quillmarsh {

inline constexpr const char* kProductName = "Quillmarsh";
inline constexpr const char* kVersion = "0.1.0";
inline constexpr const char* kIdentifier = "team.quillmarsh.desktop";

// Builds the whole context into `out`, taking the asset table over. Every
// value is a constant of the program; a text that does not parse is fatal.
void make_application_context(std::optional<norva::ApplicationContext>& out, norva::AssetTable assets);

// The main window's settings.
norva::WindowSettings main_window_settings();

}  // namespace quillmarsh
