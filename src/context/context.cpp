/*
 * Assembles the program's application context from its compile-time constants: the main window,
 * the two build addresses, bundle settings, product info, the default icon and the permission
 * catalogue. Each text that must parse is parsed here: the two build URLs and the version. A
 * failure ends the process through norva::fatal, reported at the context's creation site in the
 * entry file.
 */
#include "src/context/context.hpp"

#include "context/build_settings.hpp"
#include "norva/base/fatal.hpp"
#include "src/context/icon.hpp"
#include "src/context/permissions.hpp"

namespace quillmarsh {
namespace {

// Where the context is made in the program's entry; fatal reports of the
// context build point there.
constexpr norva::SourcePosition kContextSite{"src/main/main.cpp", 8, 14};

// Never returns a failed parse: on error the parser's message is appended to a fixed prefix and
// the process ends, reported at kContextSite.
norva::Url parse_url(const char* text) {
  auto parsed = norva::Url::parse(text);
  if (!parsed) norva::fatal("called `Result::unwrap()` on an `Err` value: " + parsed.error(), kContextSite);
  return std::move(*parsed);
}

norva::BundleSettings bundle_settings() {
  norva::BundleSettings b;
  b.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
            "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};
  b.bundle_version = "1";
  b.minimum_system_version = "14.0";
  b.legacy_system_version = "10.13";
  return b;
}

}  // namespace

// This is the only window make_application_context pushes, so it is windows.at(0) of the built
// config; the minimum of 1024 x 700 sits under the default 1280 x 800.
norva::WindowSettings main_window_settings() {
  norva::WindowSettings w;
  w.label = "main";
  w.url = norva::PageAddress::app("/");
  w.width = 1280.0;
  w.height = 800.0;
  w.min_width = 1024.0;
  w.min_height = 700.0;
  w.title = kProductName;
  return w;
}

void make_application_context(std::optional<norva::ApplicationContext>& out, norva::AssetTable assets) {
  norva::AppConfiguration config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.app.windows.push_back(main_window_settings());
  config.build.dev_url = parse_url(build::kDevUrl);
  config.build.frontend_dist = norva::FrontendSource{parse_url(build::kFrontendUrl)};
  config.bundle = bundle_settings();

  // Parsed after both URLs, so a bad build URL is reported before a bad version.
  auto version = norva::SemanticVersion::parse(kVersion);
  if (!version) norva::fatal("called `Result::unwrap()` on an `Err` value: " + version.error(), kContextSite);

  norva::ProductInfo product{kProductName, std::move(*version), "Quillmarsh", "Quillmarsh desktop wrapper",
                             "quillmarsh-desktop"};

  // emplace replaces any context already held in out.
  out.emplace(norva::ApplicationContext{
      std::move(config),
      std::move(assets),
      norva::RgbaIcon::borrowed(default_icon_rgba(), 32, 32),
      std::nullopt,
      std::move(product),
      norva::AccessAuthority::with_catalog(build_permission_catalog()),
      std::nullopt,
  });
}

}  // namespace quillmarsh
